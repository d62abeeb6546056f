#pragma once

#include <string>
#include <vector>

namespace services::telemetry {

// The crash reporter, started once at launch before the other service clients,
// with the kits that report through it. On this desktop it records that it runs
// and which kits it carries; crashes are left to the system's own handling.
class CrashReporter {
public:
    static CrashReporter& shared();

    void startWithKits(std::vector<std::string> kits);
    bool isStarted() const { return started_; }
    const std::vector<std::string>& kits() const { return kits_; }

private:
    bool started_ = false;
    std::vector<std::string> kits_;
};

}  // namespace services::telemetry
