#include "platform/desktop/HomeLock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using desktop::HomeLock;
using orvanta::test::TemporaryFolder;

namespace {

// Another process holding the lock of path until release() (or its end).
class Holder {
public:
    explicit Holder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(release_[1]);
            HomeLock held;
            char outcome = held.acquire(path) == HomeLock::Outcome::Held ? 'y' : 'n';
            (void)!write(ready[1], &outcome, 1);
            char ignored;
            (void)!read(release_[0], &ignored, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char outcome = 0;
        holds_ = read(ready[0], &outcome, 1) == 1 && outcome == 'y';
        close(ready[0]);
    }
    ~Holder() { release(); }

    bool holds() const { return holds_; }
    // Ends the holder, and with it its lock.
    void release()
    {
        if (pid_ <= 0)
            return;
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = { -1, -1 };
    bool holds_ = false;
};

// Whether this process waits for the lock of path: the system lists a
// waiter's request with an arrow.
bool waitsFor(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::string pid = " " + std::to_string(getpid()) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos
            && line.find(pid) != std::string::npos)
            return true;
    }
    return false;
}

void noteAlarm(int) {}

}  // namespace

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

// A start may wait for the home: a holder that lets go within the wait hands
// it over, one that keeps it leaves it Busy once the wait is up. Either way
// the alarm signal's handler is left as it was.
TEST(HomeLockTest, AWaitTakesTheHomeWhenItsHolderLetsGoAndGivesUpOtherwise)
{
    TemporaryFolder folder;
    std::string path = folder.file("orvanta.lock");
    struct sigaction mine {};
    mine.sa_handler = noteAlarm;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, &mine, &before), 0);

    {
        Holder holder(path);
        ASSERT_TRUE(holder.holds());
        auto waiting = std::async(std::launch::async, [&path] {
            HomeLock lock;
            return lock.acquire(path, 60);
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!waitsFor(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(waitsFor(path)) << "the start waits on the lock";
        holder.release();
        EXPECT_EQ(waiting.get(), HomeLock::Outcome::Held);
    }
    {
        Holder holder(path);
        ASSERT_TRUE(holder.holds());
        HomeLock lock;
        EXPECT_EQ(lock.acquire(path, 0.2), HomeLock::Outcome::Busy);
        EXPECT_FALSE(lock.error());
    }

    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGALRM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, &noteAlarm);
    sigaction(SIGALRM, &before, nullptr);
}
