#include "platform/desktop/CommandReader.h"

#include "platform/base/MainQueue.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace desktop {

CommandReader::~CommandReader()
{
    stop();
}

bool CommandReader::start(int fd, LineHandler onLine, EndHandler onEnd)
{
    if (thread_.joinable() || pipe2(wake_, O_CLOEXEC) != 0)
        return false;
    thread_ = std::thread([this, fd, onLine = std::move(onLine), onEnd = std::move(onEnd)] { run(fd, onLine, onEnd); });
    return true;
}

void CommandReader::stop()
{
    if (thread_.joinable()) {
        char byte = 0;
        while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int& end : wake_) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void CommandReader::run(int fd, const LineHandler& onLine, const EndHandler& onEnd)
{
    auto& queue = platform::MainQueue::main();
    std::string pending;
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wake_[0], POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            return;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        pending.append(chunk, static_cast<std::size_t>(n));
        for (auto newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            queue.post([onLine, line = pending.substr(0, newline)] { onLine(line); });
            pending.erase(0, newline + 1);
        }
    }
    // A last line without its newline still counts, as getline takes it.
    if (!pending.empty())
        queue.post([onLine, line = std::move(pending)] { onLine(line); });
    queue.post(onEnd);
}

}  // namespace desktop
