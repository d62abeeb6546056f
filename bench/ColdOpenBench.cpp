// The cold first open of a run: start the program (headless, automation),
// wait until it is idle, open Device Files and tap a 10-page .docx, until the
// preview shows its first page. Beside it, the office's own start time in this
// run (LibreOfficeKit started in this process, before the program runs), and
// the longest main-thread stall of the program during the open: the longest
// answer to a "tree" command, sent again as soon as the last one answers.
// Goal: the stall under 100 ms.
//
//   ColdOpenBench [PROGRAM]
#include "vexo/Backend.h"
#include "vexo/TULKFileState.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "AutomatedChild.h"
#include "PlainFileState.h"
#include "StartedOffice.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string defaultProgram()
{
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    auto program = build / "src" / "orvanta";
    return std::filesystem::exists(program) ? program.string() : std::string();
}

// The program under automation, one command and its answer at a time.
class Program {
public:
    Program(const std::string& program, const std::string& home)
    {
        if (!child_.start(program, home))
            std::exit(1);
    }

    ~Program()
    {
        send("{\"cmd\":\"quit\"}");
        close(child_.in);
        close(child_.out);
        int status = 0;
        waitpid(child_.pid, &status, 0);
    }

    std::string send(const std::string& command) { return child_.send(command); }

private:
    AutomatedChild child_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string program = argc > 1 ? argv[1] : defaultProgram();
    if (program.empty()) {
        std::fprintf(stderr, "the orvanta program is not built\n");
        return 1;
    }
    char pattern[] = "/tmp/orvanta-cold-open-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string folder = pattern;
    std::filesystem::create_directories(folder + "/VEXOLib");
    std::filesystem::create_directories(folder + "/home/Documents");
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Real);

    // The office's own start, and the 10-page document made with it.
    auto officeStart = Clock::now();
    auto lib = startedOffice(folder + "/VEXOLib");
    if (!lib)
        return 1;
    double office = millisecondsSince(officeStart);

    auto text = folder + "/Source.txt";
    {
        std::ofstream out(text);
        for (int line = 0; line < 560; ++line)
            out << "Line " << line << " of the benchmark document, long enough to be a line.\n";
    }
    auto session = vexo::VEXODocSession::sessionForFileState(std::make_shared<PlainFileState>(text), lib, nullptr);
    bool saved = false;
    platform::MainQueue::main().runUntil([&] { return session->loadingComplete(); }, 120);
    session->saveTo(folder + "/home/Documents/Ten.docx", [&](int, int) { saved = true; });
    platform::MainQueue::main().runUntil([&] { return saved; }, 120);

    double longest = 0;
    double firstPage = -1;
    {
        auto launch = Clock::now();
        Program app(program, folder + "/home");
        // Idle means the first screen is up; the office is still starting.
        app.send("{\"cmd\":\"idle\",\"timeout\":60}");
        double idle = millisecondsSince(launch);
        auto tap = Clock::now();
        app.send("{\"cmd\":\"tap\",\"target\":\"Device Files\"}");
        app.send("{\"cmd\":\"idle\",\"timeout\":60}");
        app.send("{\"cmd\":\"tap\",\"target\":\"Ten.docx\"}");
        while (millisecondsSince(tap) < 120000) {
            auto asked = Clock::now();
            auto tree = app.send("{\"cmd\":\"tree\"}");
            longest = std::max(longest, millisecondsSince(asked));
            if (tree.find("\"previewPage0\"") != std::string::npos)
                break;
        }
        // The first page's render is work in flight that idle waits for.
        app.send("{\"cmd\":\"idle\",\"timeout\":60}");
        firstPage = millisecondsSince(tap);
        std::printf("launch to idle:                    %8.0f ms\n", idle);
    }
    std::printf("office start (LibreOfficeKit):     %8.0f ms (in this process, before the program ran)\n", office);
    std::printf("idle to first page shown:          %8.0f ms (Device Files, then the file)\n", firstPage);
    std::printf("longest main-thread stall:         %8.0f ms (goal: under 100)\n", longest);

    std::filesystem::remove_all(folder);
    std::fflush(nullptr);
    // The office in this process is not shut down; ending here skips its teardown.
    std::_Exit(0);
}
