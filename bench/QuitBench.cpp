// Quitting with an edited document whose "Save changes?" question shows: the
// time from the request to the end of the process, for each way out (the
// "quit" command, the end of the automation input, SIGTERM, SIGINT). Quitting
// first saves the typing into the working copy. Goal: under 2000 ms each.
//
//   QuitBench [PROGRAM [DOCUMENT]]
// PROGRAM defaults to the orvanta program of this build, DOCUMENT to the
// built-in letter.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "AutomatedChild.h"

namespace {

struct Program : AutomatedChild {
    // Milliseconds until the process ended by itself, or -1 after ten seconds.
    double waitForEnd(std::chrono::steady_clock::time_point since)
    {
        for (;;) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
            if (std::chrono::steady_clock::now() - since > std::chrono::seconds(10)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

std::string build()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

double quitWhileAsking(const std::string& program, const std::string& document, const std::string& road)
{
    char pattern[] = "/tmp/orvanta-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return -1;
    std::string home = pattern;
    Program app;
    if (!app.start(program, home))
        return -1;
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"open","path":")" + document + "\"}");
    for (int i = 0; i < 120 && app.send(R"({"cmd":"tree"})").find("\"page0\"") == std::string::npos; ++i)
        app.send(R"({"cmd":"wait","seconds":0.5})");
    app.send(R"({"cmd":"idle","timeout":30})");
    app.send(R"({"cmd":"tap","target":{"id":"page0"}})");
    app.send(R"({"cmd":"type","text":"Zebra"})");
    app.send(R"({"cmd":"tap","target":{"id":"doneButton"}})");
    app.send(R"({"cmd":"idle","timeout":30})");
    auto since = std::chrono::steady_clock::now();
    if (road == "quit")
        app.send(R"({"cmd":"quit"})");
    else if (road == "end of input")
        close(app.in);
    else
        kill(app.pid, road == "SIGTERM" ? SIGTERM : SIGINT);
    double ms = app.waitForEnd(since);
    close(app.in);
    close(app.out);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 1 ? argv[1] : build() + "/src/orvanta";
    std::string document = argc > 2 ? argv[2] : build() + "/resources/documents/document-letter.docx";
    if (!std::filesystem::exists(program) || !std::filesystem::exists(document)) {
        std::fprintf(stderr, "name the program and a document to open\n");
        return 1;
    }
    int failures = 0;
    for (const char* road : { "quit", "end of input", "SIGTERM", "SIGINT" }) {
        double ms = quitWhileAsking(program, std::filesystem::canonical(document).string(), road);
        if (ms < 0)
            ++failures;
        std::printf("%-13s %s\n", road, ms < 0 ? "did not end within 10 s" : (std::to_string(ms) + " ms (goal < 2000 ms)").c_str());
    }
    return failures ? 1 : 0;
}
