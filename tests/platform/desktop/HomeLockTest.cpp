#include "platform/desktop/HomeLock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using desktop::HomeLock;
using orvanta::test::TemporaryFolder;

// One holder per home at a time, whoever asks; a holder that ends in any way,
// a crash included, leaves the home free.
TEST(HomeLockTest, OneHolderAtATimeAndAnEndedHolderFreesTheHome)
{
    TemporaryFolder folder;
    std::string path = folder.file("orvanta.lock");
    {
        HomeLock first;
        ASSERT_EQ(first.acquire(path), HomeLock::Outcome::Held);
        HomeLock second;
        EXPECT_EQ(second.acquire(path), HomeLock::Outcome::Busy);
        EXPECT_FALSE(second.error());
        first.release();
        EXPECT_EQ(second.acquire(path), HomeLock::Outcome::Held);
    }

    // Another process takes the home and crashes while holding it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        HomeLock held;
        char outcome = held.acquire(path) == HomeLock::Outcome::Held ? 'y' : 'n';
        (void)!write(ready[1], &outcome, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char outcome = 0;
    ASSERT_EQ(read(ready[0], &outcome, 1), 1);
    close(ready[0]);
    ASSERT_EQ(outcome, 'y');
    HomeLock mine;
    EXPECT_EQ(mine.acquire(path), HomeLock::Outcome::Busy);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(mine.acquire(path), HomeLock::Outcome::Held);
}

TEST(HomeLockTest, ALockFileThatCannotBeMadeIsAFailureWithItsReason)
{
    TemporaryFolder folder;
    std::ofstream(folder.file("not a folder")) << "x";
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        { "a file where the folder should be", folder.file("not a folder/orvanta.lock") },
        { "a missing folder", folder.file("missing/orvanta.lock") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeLock lock;
        EXPECT_EQ(lock.acquire(c.path), HomeLock::Outcome::Failed);
        ASSERT_TRUE(lock.error());
        EXPECT_FALSE(lock.error()->localizedDescription().empty());
    }
}
