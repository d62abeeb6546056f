#pragma once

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
};

}  // namespace desktop
