#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace desktop {

// Reads lines from a file descriptor (the automation input) on a thread of its
// own and posts each to the main queue, then the end of the input. It reads
// with plain system calls and waits on the descriptor together with a stop
// signal, so it never holds a standard-stream lock and stop() ends it at once,
// whether or not more input is coming: nothing that ends the program waits for
// it.
//
// A line is at most MaximumLineBytes long: a longer one is dropped up to its
// newline and posted as TooLongLine instead, which no line of input can be.
// Each byte read is looked at once.
class CommandReader {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using EndHandler = std::function<void()>;

    static constexpr std::size_t MaximumLineBytes = 4 << 20;
    static constexpr const char* TooLongLine = "\n(a line too long)";

    CommandReader() = default;
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // False when the stop signal cannot be made.
    bool start(int fd, LineHandler onLine, EndHandler onEnd);
    // Nothing more is posted after it returns.
    void stop();

private:
    void run(int fd, const LineHandler& onLine, const EndHandler& onEnd);

    int wake_[2] = { -1, -1 };
    std::thread thread_;
};

}  // namespace desktop
