#pragma once

#include "platform/base/Error.h"

#include <optional>
#include <string>

namespace desktop {

// One program per home: an exclusive lock on a file in the home's
// application-support folder, held for the life of the process. Only the
// holder may restore, sweep or write the file database and its working copies.
// The system drops the lock when the process ends however it ends, so a crash
// never leaves the home locked, and the file is not inherited by the programs
// this one starts.
class HomeLock {
public:
    enum class Outcome { Held, Busy, Failed };

    HomeLock() = default;
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    // The lock file of the current home.
    static std::string lockPath();

    // Busy when another process holds the file's lock and does not let it go
    // within waitSeconds (none by default: Busy at once); Failed, with the
    // reason in error(), when the file cannot be made or locked. A wait
    // borrows SIGALRM for the calling thread and leaves it as it was.
    Outcome acquire(const std::string& path, double waitSeconds = 0);
    void release();
    const std::optional<platform::Error>& error() const { return error_; }

private:
    int fd_ = -1;
    std::optional<platform::Error> error_;
};

}  // namespace desktop
