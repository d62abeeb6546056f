#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

// Hands files given to a second start of the program to the one already
// running, through a local socket in the runtime folder (one per home, so
// separate homes run separately). The running program answers once it has
// taken every file; a program that does not answer in time counts as absent.
class InstanceChannel {
public:
    using FileHandler = std::function<void(const std::string& path)>;

    InstanceChannel() = default;
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    static std::string socketPath();
    // True once the running program has taken the files (none is fine: that
    // only asks whether it answers). False when none listens or it does not
    // answer within answerTimeout seconds.
    static bool forward(const std::vector<std::string>& files, double answerTimeout = 10);

    // Listens for files; each arrives on the main queue. False when another
    // program already listens or the socket cannot be made.
    bool listen(FileHandler handler);
    void stop();

private:
    void serve();

    int fd_ = -1;
    std::string path_;
    FileHandler handler_;
    std::thread thread_;
};

}  // namespace desktop
