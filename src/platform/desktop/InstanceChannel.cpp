#include "platform/desktop/InstanceChannel.h"

#include "platform/base/Directories.h"
#include "platform/base/MainQueue.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace desktop {

namespace {

// What the running program writes back once it has taken every file.
constexpr char Answer[] = "ok\n";
// Tries at a private folder in a shared temporary folder, past names another
// user took first.
constexpr int FolderTries = 8;

bool makeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool fits(const std::string& path)
{
    sockaddr_un address;
    return makeAddress(path, address);
}

// Whether the peer of a connected socket runs as this program's user.
bool peerIsThisUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials
        && credentials.uid == geteuid();
}

// A folder of this user's alone: a real directory (not a link), owned by this
// user, that nobody else may enter or list.
bool isPrivate(const std::string& folder)
{
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 077) == 0;
}

int connectTo(const std::string& path)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    while ((result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The files of a message, or nothing when it is not a whole, valid one.
std::optional<std::vector<std::string>> parse(const std::string& message)
{
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find('\0', start);
        if (end == std::string::npos)
            return std::nullopt;  // cut short
        std::string file = message.substr(start, end - start);
        if (file.empty() || file.front() != '/' || file.size() >= PATH_MAX || files.size() == InstanceChannel::MaximumFiles)
            return std::nullopt;
        files.push_back(std::move(file));
        start = end + 1;
    }
    return files;
}

}  // namespace

InstanceChannel::~InstanceChannel()
{
    stop();
}

std::optional<std::string> InstanceChannel::socketPath(bool create)
{
    // The home is where the file database lives, however a link leads there.
    std::error_code ignored;
    auto home = std::filesystem::weakly_canonical(platform::Directories::applicationSupport(), ignored).string();
    auto key = std::hash<std::string> {}(home.empty() ? platform::Directories::applicationSupport() : home);
    char name[64];
    std::snprintf(name, sizeof name, "/orvanta-%016zx.sock", key);

    // A runtime folder inherited from another account (after su) is not this
    // user's, however writable it is.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && isPrivate(runtime) && fits(runtime + std::string(name)))
        return runtime + std::string(name);

    // Else a folder of the home's own, when the name fits there.
    std::string own = platform::Directories::applicationSupport() + "/channel";
    if (fits(own + name)) {
        if (create)
            ::mkdir(own.c_str(), 0700);
        if (isPrivate(own))
            return own + name;
    }

    // Else a folder of this user's in the temporary folder. Another user may
    // have taken its name first (the folder is shared); the next name is
    // tried, in the same order by every start, so all starts meet in the
    // first one that is this user's.
    std::vector<std::string> bases;
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir == '/')
        bases.emplace_back(tmpdir);
    if (bases.empty() || bases.front() != "/tmp")
        bases.emplace_back("/tmp");
    std::string user = "/orvanta-" + std::to_string(geteuid());
    for (const auto& base : bases) {
        for (int attempt = 0; attempt < FolderTries; ++attempt) {
            std::string folder = base + user + (attempt == 0 ? std::string() : "-" + std::to_string(attempt));
            if (!fits(folder + name))
                break;
            if (create)
                ::mkdir(folder.c_str(), 0700);
            struct stat status {};
            if (::lstat(folder.c_str(), &status) != 0)
                break;  // no start made it, so none listens past it
            if (isPrivate(folder))
                return folder + name;
        }
    }
    return std::nullopt;
}

bool InstanceChannel::forward(const std::vector<std::string>& files, double answerTimeout)
{
    if (files.size() > MaximumFiles)
        return false;
    std::string message;
    for (const auto& file : files)
        message.append(file).push_back('\0');
    if (message.size() > MaximumMessageBytes)
        return false;
    auto path = socketPath();
    if (!path)
        return false;
    int fd = connectTo(*path);
    if (fd < 0)
        return false;
    // The files' names are told to a program of this user only.
    if (!peerIsThisUser(fd)) {
        close(fd);
        return false;
    }
    timeval limit {};
    limit.tv_sec = static_cast<time_t>(answerTimeout);
    limit.tv_usec = static_cast<suseconds_t>((answerTimeout - static_cast<double>(limit.tv_sec)) * 1e6);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = writeAll(fd, message);
    shutdown(fd, SHUT_WR);
    // The answer comes once the running program has read everything.
    std::string answer;
    char buffer[16];
    ssize_t n;
    while (sent && answer.size() < sizeof Answer && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return sent && answer == Answer;
}

bool InstanceChannel::listen(FileHandler handler)
{
    stop();
    error_.clear();
    auto path = socketPath(true);
    if (!path) {
        error_ = "no folder of this user's alone can hold the socket";
        return false;
    }
    sockaddr_un address;
    makeAddress(*path, address);
    int probe = connectTo(*path);
    if (probe >= 0) {
        close(probe);
        error_ = "another program listens at " + *path;
        return false;
    }
    unlink(path->c_str());  // left by a program that ended without cleaning up
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        error_ = std::string(std::strerror(errno)) + " at " + *path;
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Whatever the umask, only this user may connect (the folder says so too).
    ::chmod(path->c_str(), 0600);
    fd_ = fd;
    path_ = *path;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void InstanceChannel::serve()
{
    for (;;) {
        pollfd waits[2] = { { fd_, POLLIN, 0 }, { stopPipe_[0], POLLIN, 0 } };
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        take(client);
        close(client);
    }
}

void InstanceChannel::take(int client)
{
    if (!peerIsThisUser(client)) {
        std::cerr << "orvanta: refused files handed over by another user\n";
        return;
    }
    // One caller at a time, each for a bounded time and message, so a slow or
    // endless one only loses its own hand-over.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(ConnectionSeconds);
    std::string message;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd waits[2] = { { client, POLLIN, 0 }, { stopPipe_[0], POLLIN, 0 } };
        int ready = poll(waits, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return;
        if (waits[1].revents != 0)
            return;
        if (ready <= 0)
            continue;
        ssize_t n = read(client, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
        if (message.size() > MaximumMessageBytes)
            return;
    }
    auto files = parse(message);
    if (!files)
        return;
    for (auto& file : *files)
        platform::MainQueue::main().post([handler = handler_, file = std::move(file)] { handler(file); });
    int blocking = fcntl(client, F_GETFL);
    fcntl(client, F_SETFL, blocking & ~O_NONBLOCK);
    timeval limit { 1, 0 };
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    writeAll(client, Answer);
}

void InstanceChannel::stop()
{
    if (fd_ < 0)
        return;
    char wake = 0;
    (void)!write(stopPipe_[1], &wake, 1);
    if (thread_.joinable())
        thread_.join();
    close(fd_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    stopPipe_[0] = stopPipe_[1] = -1;
    unlink(path_.c_str());
    fd_ = -1;
}

}  // namespace desktop
