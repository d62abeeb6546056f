#include "platform/desktop/InstanceChannel.h"

#include "platform/base/Directories.h"
#include "platform/base/MainQueue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace desktop {

namespace {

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
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : platform::Directories::temporary();
    auto key = std::hash<std::string>{}(platform::Directories::documents());
    char name[64];
    std::snprintf(name, sizeof name, "/orvanta-%016zx.sock", key);
    return folder + name;
}

bool InstanceChannel::forward(const std::vector<std::string>& files)
{
    int fd = connectTo(socketPath());
    if (fd < 0)
        return false;
    std::string message;
    for (const auto& file : files)
        message += file + "\n";
    bool sent = writeAll(fd, message);
    shutdown(fd, SHUT_WR);
    // Wait for the running program to read everything before leaving.
    char ack;
    while (read(fd, &ack, 1) > 0) {
    }
    close(fd);
    return sent;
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
