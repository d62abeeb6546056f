/*
 * Checks that copying a file into a folder with no write permission fails with a plain reason and
 * leaves no copy behind. The copy runs in a forked child, which drops root first when it has it.
 * The child sends its outcome and reason over a pipe and exits 0 only if the whole answer was
 * written. The parent reads the pipe to its end and checks the child's exit status before the
 * answer.
 */
#include "platform/desktop/CopyToFolder.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using desktop::CopyToFolder;

// A folder this process may not write to says so. Root may write anywhere, so
// under root the copy runs in a child that has given up root first.
TEST(CopyToFolderTest, AFolderWithoutWritePermissionIsToldInPlainWords)
{
    orvanta::test::TemporaryFolder folder;
    std::string file = folder.file("Notes.txt");
    std::ofstream(file) << "notes";
    std::string locked = folder.file("locked");
    std::filesystem::create_directories(locked);
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chmod(locked.c_str(), 0555);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        // nobody and nogroup
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(2);
        // The child holds no write permission on locked, so the copy is expected to fail.
        auto result = CopyToFolder::copy(file, locked, false);
        std::string answer = (result.outcome == CopyToFolder::Outcome::Failed ? "failed: " : "other: ") + result.reason;
        ssize_t written = ::write(pipe[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string answer;
    char buffer[256];
    // Reading stops at end of file, which comes once the child exits and its write end closes; the
    // parent closed its own write end first so that this can happen.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not run as another user";
    EXPECT_EQ(answer, "failed: The file could not be copied. You do not have permission to write there.");
    EXPECT_FALSE(std::filesystem::exists(locked + "/Notes.txt"));
}

}  // namespace
