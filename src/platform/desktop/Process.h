#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// Starts desktop helper programs (xdg-open, xdg-email, applications).
class Process {
public:
    // Starts the program found on PATH without waiting for it; false when it
    // cannot be started.
    static bool spawnDetached(const std::vector<std::string>& argv);
    // Runs the program to its end; true when it exits with status 0.
    static bool run(const std::vector<std::string>& argv);
    static bool isOnPath(const std::string& program);

    // How a program run in the background ended: its exit status (-1 when it
    // could not be started or did not exit by itself) and what it wrote on
    // its standard error.
    using Ended = std::function<void(int status, const std::string& errors)>;
    // Starts the program and returns at once; ended runs on the main queue
    // when the program has ended, which may be long after (a mail program it
    // opens in its place). The program outlives this process.
    static void runInBackground(const std::vector<std::string>& argv, Ended ended);
};

}  // namespace desktop
