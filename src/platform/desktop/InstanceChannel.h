#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

// Hands files given to a second start of the program to the one already
// running, through a local socket (one per home, so separate homes run
// separately). Both ends take only a peer of their own user: the running
// program reads nothing from anyone else, and a second start tells its files
// to no one else. The socket lives in a folder of this user's that no one else
// may enter (the runtime folder when it is so, else one in the home, else one
// in the temporary folder), where its name fits whatever the home's path.
//
// A message is the files' absolute paths, each ended by a NUL, so any name
// the device allows goes through whole. Messages, their names, their number
// and the time one connection may take are bounded; a message past a bound is
// dropped whole. The running program answers once it has taken every file; a
// program that does not answer in time counts as absent.
class InstanceChannel {
public:
    using FileHandler = std::function<void(const std::string& path)>;

    // Bounds of one message and of one connection.
    static constexpr std::size_t MaximumFiles = 256;
    static constexpr std::size_t MaximumMessageBytes = 1 << 20;
    static constexpr double ConnectionSeconds = 5;

    InstanceChannel() = default;
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Where the socket of the current home is; with create, the folder is made
    // when it is missing. Nothing when no private folder can hold it.
    static std::optional<std::string> socketPath(bool create = false);
    // True once the running program has taken the files (none is fine: that
    // only asks whether it answers). False when none of this user listens,
    // the files pass a bound, or it does not answer within answerTimeout seconds.
    static bool forward(const std::vector<std::string>& files, double answerTimeout = 10);

    // Listens for files; each arrives on the main queue. False, with the
    // reason in error(), when another program already listens or the socket
    // cannot be made.
    bool listen(FileHandler handler);
    void stop();
    const std::string& error() const { return error_; }

private:
    void serve();
    void take(int client);

    int fd_ = -1;
    int stopPipe_[2] = { -1, -1 };
    std::string path_;
    std::string error_;
    FileHandler handler_;
    std::thread thread_;
};

}  // namespace desktop
