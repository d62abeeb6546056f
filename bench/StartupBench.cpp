// Headless start to idle on the first screen: the time from starting the
// program with --headless --automation to its answer to {"cmd":"idle"}, median
// over repeated runs, each with a fresh ORVANTA_HOME. Goal: under 200 ms.
//
//   StartupBench [PROGRAM] [RUNS]
// PROGRAM defaults to the orvanta program of this build (or, before it
// exists, the toolkit fixture of the end-to-end tests).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AutomatedChild.h"

namespace {

std::string defaultProgram()
{
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    for (auto candidate : {build / "src" / "orvanta", build / "tests" / "orvanta_toolkit_fixture"}) {
        if (std::filesystem::exists(candidate))
            return candidate.string();
    }
    return {};
}

// Milliseconds from the start to the idle answer, or a negative number.
double startToIdle(const std::string& program)
{
    char pattern[] = "/tmp/orvanta-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return -1;
    std::string home = pattern;
    auto start = std::chrono::steady_clock::now();
    AutomatedChild child;
    double elapsed = -1;
    if (child.start(program, home)
        && child.send("{\"cmd\":\"idle\",\"timeout\":30}").find("\"ok\":true") != std::string::npos)
        elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (child.pid > 0) {
        std::string quit = "{\"cmd\":\"quit\"}\n";
        (void)!write(child.in, quit.data(), quit.size());
        close(child.in);
        close(child.out);
        waitpid(child.pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 1 ? argv[1] : defaultProgram();
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    if (program.empty()) {
        std::fprintf(stderr, "no program to start: build orvanta first, or name one\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = startToIdle(program);
        if (ms < 0) {
            std::fprintf(stderr, "%s did not reach idle\n", program.c_str());
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    std::printf("%s: headless start to idle, median of %d runs: %.1f ms (min %.1f, max %.1f; goal < 200 ms)\n",
        std::filesystem::path(program).filename().c_str(), runs, median, times.front(), times.back());
    return 0;
}
