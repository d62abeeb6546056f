#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"
#include "platform/base/EnvironmentOverride.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanta::test {
namespace {

struct Ended {
    int status = -1;  // -1 when it had to be killed
    std::string errorOutput;
};

// Runs the program to its end with the home and the arguments, without
// automation, as a desktop would start it; kills it after the timeout.
Ended runToEnd(const std::string& program, const std::string& home, std::vector<std::string> arguments,
    double timeoutSeconds = 60)
{
    Ended ended;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return ended;
    std::vector<std::string> args { program, "--headless", "--home", home };
    args.insert(args.end(), arguments.begin(), arguments.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errors[1], STDERR_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("ORVANTA_HOME", home.c_str(), 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(errors[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p { errors[0], POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        ssize_t n = read(errors[0], chunk, sizeof chunk);
        if (n <= 0)
            break;  // the program ended
        ended.errorOutput.append(chunk, static_cast<std::size_t>(n));
    }
    close(errors[0]);
    // Its error output closes as it ends, a moment before it can be waited for.
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return ended;
    }
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

// The names in the folder, but for the office's lock files.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(".~lock."))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A second start on a home in use hands its file to the program already
// running there and ends; it never restores or sweeps that program's
// database, so the working copy of the document being edited stays. A start
// without files ends too.
TEST(OneProgramPerHomeTest, ASecondStartHandsItsFileToTheRunningProgram)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto letter = AutomatedProgram::builtInDocument("document-letter.docx");
    TemporaryFolder home;
    TemporaryFolder elsewhere;
    std::filesystem::create_directories(home.file("Documents"));
    std::filesystem::copy_file(letter, home.file("Documents/Letter.docx"));
    std::filesystem::copy_file(letter, elsewhere.file("Handed.docx"));
    std::string workingCopies = home.file("Library/Application Support/fileDatabase/files");

    AutomatedProgram first(program, home.path());
    ASSERT_TRUE(first.idle());
    ASSERT_TRUE(first.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(first.idle());
    ASSERT_TRUE(first.tap({{"label", "Letter.docx"}}));
    auto tree = first.treeHolding("\"previewPage0\"");
    ASSERT_NE(tree.find("\"previewPage0\""), std::string::npos) << tree;
    ASSERT_TRUE(first.idle());
    ASSERT_TRUE(first.tap({{"id", "previewPage0"}}));
    tree = first.treeHolding("\"page0\"");
    ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
    ASSERT_TRUE(first.idle());
    ASSERT_TRUE(first.tap({{"id", "page0"}}));
    ASSERT_EQ(first.send({{"cmd", "type"}, {"text", "Zebra"}})["ok"], true);
    ASSERT_TRUE(first.idle());
    auto copies = entries(workingCopies);
    ASSERT_EQ(copies.size(), 1u) << testing::PrintToString(copies);

    auto handing = runToEnd(program, home.path(), { elsewhere.file("Handed.docx") });
    EXPECT_EQ(handing.status, 0) << handing.errorOutput;
    // The running program has the file: it asks about the edited document.
    tree = first.treeHolding("Edit session in progress");
    ASSERT_NE(tree.find("Edit session in progress"), std::string::npos) << tree;
    ASSERT_TRUE(first.tap({{"label", "Continue with existing edit session"}}));
    ASSERT_TRUE(first.idle());

    auto bare = runToEnd(program, home.path(), {});
    EXPECT_EQ(bare.status, 0) << bare.errorOutput;
    EXPECT_NE(bare.errorOutput.find("already running"), std::string::npos) << bare.errorOutput;

    EXPECT_EQ(entries(workingCopies), copies) << "the running program's working copy stays, and nothing joins it";
    tree = first.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"documentScreen\""), std::string::npos) << tree;
    EXPECT_EQ(first.stop(), 0);
}

// A file whose name holds a newline, handed over by a second start, reaches
// the running program whole, with a home whose path is too long to hold a
// socket's name and no runtime folder.
TEST(OneProgramPerHomeTest, ANameWithANewlineIsHandedOverWhateverTheHomesPath)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder homes;
    TemporaryFolder temporary;
    TemporaryFolder elsewhere;
    EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", nullptr);
    EnvironmentOverride ownTemporary("TMPDIR", temporary.path().c_str());
    std::string home = homes.path() + "/" + std::string(100, 'h') + "/" + std::string(100, 'o');
    std::filesystem::create_directories(home + "/Documents");
    std::string handed = elsewhere.file("Hand\nover.docx");
    std::filesystem::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), handed);

    AutomatedProgram first(program, home);
    ASSERT_TRUE(first.idle());
    auto handing = runToEnd(program, home, { handed });
    EXPECT_EQ(handing.status, 0) << handing.errorOutput;
    EXPECT_EQ(handing.errorOutput.find("cannot"), std::string::npos) << handing.errorOutput;
    // It opens the file it was given: its working copy carries the name.
    EXPECT_TRUE(first.waitForShown("documentScreen"));
    auto copies = entries(home + "/Library/Application Support/fileDatabase/files");
    EXPECT_EQ(copies, std::vector<std::string> { "Hand\nover0.docx" });
    EXPECT_EQ(first.stop(), 0);
}

// Closing the program and starting it again at once: the new start finds the
// home still held while the old program saves and ends, waits for it to let
// go, and runs there. The old program ends normally, its typing kept.
TEST(OneProgramPerHomeTest, AStartRightAfterAQuitWaitsForTheHomeAndRuns)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::filesystem::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), home.file("Documents/Letter.docx"));
    std::string lockPath = home.file("Library/Application Support/orvanta.lock");

    AutomatedProgram first(program, home.path());
    ASSERT_TRUE(first.openDocument("Letter.docx"));
    ASSERT_TRUE(first.tap({{"id", "page0"}}));
    ASSERT_TRUE(first.type("Zebra"));
    ASSERT_TRUE(first.idle());
    ASSERT_EQ(first.send({{"cmd", "quit"}})["ok"], true);

    // The quitting program still holds the home as the second one starts.
    int probe = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    bool held = flock(probe, LOCK_SH | LOCK_NB) != 0;
    close(probe);
    AutomatedProgram second(program, home.path());
    EXPECT_TRUE(held) << "the first program let go before the second started; nothing was waited for";
    ASSERT_TRUE(second.idle()) << "the second start runs";
    EXPECT_TRUE(second.shows("documentScreen")) << "it reopens the document the first one had open";
    EXPECT_EQ(first.stop(), 0) << "the first program ended normally";
    EXPECT_NE(documentBody(workingCopy(home.path())).find("Zebra"), std::string::npos) << "its typing is kept";
    EXPECT_EQ(second.stop(), 0);
}

// A home whose holder does not answer (here a lock held by the test, with no
// program listening) is refused with a message, and nothing in it is touched.
TEST(OneProgramPerHomeTest, AHomeHeldByAProgramThatDoesNotAnswerIsRefused)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    std::string support = home.file("Library/Application Support");
    std::filesystem::create_directories(support + "/fileDatabase/files");
    std::ofstream(support + "/fileDatabase/files/Report0.docx") << "someone's edits";
    int lock = open((support + "/orvanta.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    auto refused = runToEnd(program, home.path(), { home.file("Report.docx") });
    EXPECT_EQ(refused.status, 1) << refused.errorOutput;
    EXPECT_NE(refused.errorOutput.find("does not answer"), std::string::npos) << refused.errorOutput;
    EXPECT_EQ(entries(support + "/fileDatabase"), std::vector<std::string> { "files" });
    EXPECT_EQ(entries(support + "/fileDatabase/files"), std::vector<std::string> { "Report0.docx" });
    close(lock);

    // Once the home is free the program starts there.
    AutomatedProgram app(program, home.path());
    EXPECT_TRUE(app.idle());
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
