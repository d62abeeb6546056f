#include "platform/desktop/InstanceChannel.h"

#include "platform/base/EnvironmentOverride.h"
#include "platform/base/MainQueue.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using desktop::InstanceChannel;
using orvanta::test::EnvironmentOverride;
using orvanta::test::TemporaryFolder;

namespace {

constexpr uid_t Nobody = 65534;

// The socket's folder in the test's own temporary folder, never the machine's.
struct OwnTemporaryFolder {
    TemporaryFolder folder;
    EnvironmentOverride tmpdir { "TMPDIR", folder.path().c_str() };
    EnvironmentOverride runtime { "XDG_RUNTIME_DIR", nullptr };
};

// A home whose path is too long for a socket's name, so the socket goes to
// the temporary folder.
struct LongHome {
    TemporaryFolder homes;
    std::string path = homes.path() + "/" + std::string(120, 'h') + "/" + std::string(120, 'o');
    EnvironmentOverride home { "ORVANTA_HOME", path.c_str() };
};

int connectTo(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes as a second start would and returns the answer ("" for none).
std::string sendRaw(const std::string& path, const std::string& message)
{
    int fd = connectTo(path);
    if (fd < 0)
        return "no connection";
    timeval limit { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::size_t done = 0;
    while (done < message.size()) {
        ssize_t n = send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[64];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

std::vector<std::string> received(std::vector<std::string>& files)
{
    platform::MainQueue::main().runUntilIdle();
    return std::exchange(files, {});
}

// Runs body in a child as another user; true when the child ended with 0.
template <typename Body>
bool asNobody(Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
            _exit(126);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A second start hears that the running program took its files, whatever
// their names hold; with no program listening it learns that none answers.
TEST(InstanceChannelTest, TheRunningProgramTakesEveryNameTheDeviceAllows)
{
    OwnTemporaryFolder temporary;
    EXPECT_FALSE(InstanceChannel::forward({ "/tmp/a.docx" }, 1));

    std::vector<std::string> files;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&files](const std::string& file) { files.push_back(file); })) << channel.error();
    EXPECT_EQ(InstanceChannel::socketPath()->rfind(orvanta::test::TestEnvironment::home() + "/", 0), 0u)
        << "a home whose path leaves room keeps its socket";
    std::vector<std::string> names { "/tmp/a.docx", "/tmp/b c.docx", "/tmp/line\nbreak.docx", "/tmp/\n", "/tmp/tab\t\"q\".docx" };
    EXPECT_TRUE(InstanceChannel::forward(names));
    EXPECT_TRUE(InstanceChannel::forward({}));
    EXPECT_EQ(received(files), names);

    InstanceChannel second;
    EXPECT_FALSE(second.listen([](const std::string&) {})) << "one listener per home";
    EXPECT_NE(second.error(), "");
    channel.stop();
    EXPECT_FALSE(InstanceChannel::forward({}, 1));
}

// A message that is cut short, names what is not an absolute path, or passes
// a bound is dropped whole and unanswered; the next one is still taken.
TEST(InstanceChannelTest, AMessagePastItsBoundsIsDroppedWhole)
{
    OwnTemporaryFolder temporary;
    std::vector<std::string> files;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&files](const std::string& file) { files.push_back(file); }));
    auto path = *InstanceChannel::socketPath();

    std::string tooMany;
    for (std::size_t i = 0; i <= InstanceChannel::MaximumFiles; ++i)
        tooMany += "/tmp/f" + std::to_string(i) + '\0';
    struct Case {
        const char* what;
        std::string message;
    } cases[] = {
        { "cut short", std::string("/tmp/a\0/tmp/b", 13) },
        { "relative", std::string("/tmp/a\0b.docx\0", 14) },
        { "empty name", std::string("/tmp/a\0\0", 8) },
        { "too many files", tooMany },
        { "too many bytes", "/" + std::string(InstanceChannel::MaximumMessageBytes, 'x') + '\0' },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sendRaw(path, c.message), "") << c.what;
        EXPECT_EQ(received(files), std::vector<std::string> {}) << c.what;
    }
    EXPECT_EQ(sendRaw(path, std::string("/tmp/a\0", 7)), "ok\n");
    EXPECT_EQ(received(files), std::vector<std::string> { "/tmp/a" });
}

// A caller that never finishes its message holds the channel for a bounded
// time only: the next hand-over goes through.
TEST(InstanceChannelTest, ACallerThatNeverFinishesDoesNotHoldUpTheNext)
{
    OwnTemporaryFolder temporary;
    std::vector<std::string> files;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&files](const std::string& file) { files.push_back(file); }));
    int stalled = connectTo(*InstanceChannel::socketPath());
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(write(stalled, "/tmp/x", 6), 6);
    EXPECT_TRUE(InstanceChannel::forward({ "/tmp/a.docx" }, InstanceChannel::ConnectionSeconds * 4));
    EXPECT_EQ(received(files), std::vector<std::string> { "/tmp/a.docx" });
    close(stalled);
}

// Another user's folder where the socket's folder would be (taken first in
// the shared temporary folder, or one others may enter) is passed over for a
// fresh private one that every start finds; a home of any length works.
TEST(InstanceChannelTest, AFolderThatIsNotThisUsersAloneIsPassedOver)
{
    OwnTemporaryFolder temporary;
    std::string taken = temporary.folder.file("orvanta-" + std::to_string(geteuid()));
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    chmod(taken.c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(taken.c_str(), Nobody, Nobody), 0);
    }
    LongHome home;

    std::vector<std::string> files;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&files](const std::string& file) { files.push_back(file); })) << channel.error();
    auto path = InstanceChannel::socketPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->rfind(taken + "/", 0), std::string::npos) << *path;
    struct stat folder {};
    ASSERT_EQ(stat(std::filesystem::path(*path).parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_uid, geteuid());
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstanceChannel::forward({ "/tmp/a.docx" }));
    EXPECT_EQ(received(files), std::vector<std::string> { "/tmp/a.docx" });
}

// Another user who reaches the socket (here through modes opened on purpose,
// as a umask of 000 would leave them) hands over nothing; and a program that
// inherited another user's runtime folder (after su) tells its files to no
// one listening there.
TEST(InstanceChannelTest, AnotherUsersPeerIsRefusedBothWays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    OwnTemporaryFolder temporary;
    chmod(temporary.folder.path().c_str(), 0755);  // the other user passes through, as through /tmp
    LongHome home;
    std::vector<std::string> files;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen([&files](const std::string& file) { files.push_back(file); }));
    std::string path = *InstanceChannel::socketPath();
    std::string folder = std::filesystem::path(path).parent_path();
    chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0666);
    EXPECT_TRUE(asNobody([&path] { return sendRaw(path, std::string("/root/secret.docx\0", 18)).empty(); }));
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(received(files), std::vector<std::string> {});
    channel.stop();

    // Another user's runtime folder with that user listening in it.
    TemporaryFolder runtime;
    ASSERT_EQ(chown(runtime.path().c_str(), Nobody, Nobody), 0);
    chmod(runtime.path().c_str(), 0700);
    std::string theirs = runtime.path() + "/" + std::filesystem::path(path).filename().string();
    int ready[2], heard[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(heard), 0);
    pid_t listener = fork();
    if (listener == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
            _exit(126);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, theirs.c_str(), sizeof address.sun_path - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "r", 1);
        int client = accept(fd, nullptr, nullptr);
        char buffer[256];
        ssize_t n = read(client, buffer, sizeof buffer);
        (void)!write(heard[1], buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        (void)!write(client, "ok\n", 3);
        _exit(0);
    }
    close(ready[1]);
    close(heard[1]);
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    {
        EnvironmentOverride inherited("XDG_RUNTIME_DIR", runtime.path().c_str());
        EXPECT_NE(InstanceChannel::socketPath(), theirs);
        EXPECT_FALSE(InstanceChannel::forward({ "/root/secret.docx" }, 1));
    }
    // Its user learns nothing: end its wait with a connection of our own.
    chmod(runtime.path().c_str(), 0755);
    EXPECT_EQ(asNobody([&theirs] { return connectTo(theirs) >= 0; }), true);
    std::string heardText;
    char buffer[256];
    ssize_t n;
    while ((n = read(heard[0], buffer, sizeof buffer)) > 0)
        heardText.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(heardText.find("secret"), std::string::npos);
    waitpid(listener, nullptr, 0);
    close(ready[0]);
    close(heard[0]);
}
