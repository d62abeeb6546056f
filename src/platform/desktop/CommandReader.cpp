#include "platform/desktop/CommandReader.h"

#include "platform/base/MainQueue.h"

#include <cerrno>
#include <cstring>
#include <utility>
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
    bool dropping = false;  // the rest of a line too long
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
        // Only the new bytes are looked at; a line ends where they hold a newline.
        const char* start = chunk;
        const char* end = chunk + n;
        while (start < end) {
            auto newline = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            const char* stop = newline ? newline : end;
            if (!dropping) {
                pending.append(start, static_cast<std::size_t>(stop - start));
                if (pending.size() > MaximumLineBytes) {
                    dropping = true;
                    pending.clear();
                    pending.shrink_to_fit();
                }
            }
            if (!newline)
                break;
            if (dropping)
                queue.post([onLine] { onLine(TooLongLine); });
            else
                queue.post([onLine, line = std::exchange(pending, {})] { onLine(line); });
            dropping = false;
            start = newline + 1;
        }
    }
    // A last line without its newline still counts, as getline takes it.
    if (dropping)
        queue.post([onLine] { onLine(TooLongLine); });
    else if (!pending.empty())
        queue.post([onLine, line = std::move(pending)] { onLine(line); });
    queue.post(onEnd);
}

}  // namespace desktop
