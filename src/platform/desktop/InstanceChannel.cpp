#include "platform/desktop/InstanceChannel.h"

#include "platform/base/Directories.h"
#include "platform/base/MainQueue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace desktop {

namespace {

// What the running program writes back once it has taken every file.
constexpr char Answer[] = "ok\n";

bool makeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(const std::string& path)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

InstanceChannel::~InstanceChannel()
{
    stop();
}

std::string InstanceChannel::socketPath()
{
    // A runtime folder this user cannot write (one inherited from another
    // account) is passed over for the private temporary folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime && access(runtime, W_OK | X_OK) == 0 ? runtime
                                                                                 : platform::Directories::temporary();
    // The home is where the file database lives, however a link leads there.
    std::error_code ignored;
    auto home = std::filesystem::weakly_canonical(platform::Directories::applicationSupport(), ignored).string();
    auto key = std::hash<std::string>{}(home.empty() ? platform::Directories::applicationSupport() : home);
    char name[64];
    std::snprintf(name, sizeof name, "/orvanta-%016zx.sock", key);
    return folder + name;
}

bool InstanceChannel::forward(const std::vector<std::string>& files, double answerTimeout)
{
    int fd = connectTo(socketPath());
    if (fd < 0)
        return false;
    timeval limit {};
    limit.tv_sec = static_cast<time_t>(answerTimeout);
    limit.tv_usec = static_cast<suseconds_t>((answerTimeout - static_cast<double>(limit.tv_sec)) * 1e6);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string message;
    for (const auto& file : files)
        message += file + "\n";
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
    std::string path = socketPath();
    sockaddr_un address;
    if (!makeAddress(path, address))
        return false;
    int probe = connectTo(path);
    if (probe >= 0) {
        close(probe);
        return false;
    }
    unlink(path.c_str());  // left by a program that ended without cleaning up
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void InstanceChannel::serve()
{
    for (;;) {
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // the socket was shut down
        }
        // A caller that never finishes its message does not hold up the next one.
        timeval limit { 10, 0 };
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string data;
        char buffer[4096];
        ssize_t n;
        while ((n = read(client, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                data.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = 0;
        for (std::size_t end; (end = data.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string file = data.substr(start, end - start);
            if (!file.empty())
                platform::MainQueue::main().post([handler = handler_, file] { handler(file); });
        }
        writeAll(client, Answer);
        close(client);
    }
}

void InstanceChannel::stop()
{
    if (fd_ < 0)
        return;
    shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    close(fd_);
    unlink(path_.c_str());
    fd_ = -1;
}

}  // namespace desktop
