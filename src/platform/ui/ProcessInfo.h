#pragma once

namespace ui {

struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
};

// The operating-system version the system code tests against. It is a fixed,
// modern version (17.0.0) unless a test sets another.
class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    OperatingSystemVersion operatingSystemVersion() const { return version_; }
    void setOperatingSystemVersion(OperatingSystemVersion version) { version_ = version; }
    bool isOperatingSystemAtLeastVersion(OperatingSystemVersion version) const;

private:
    ProcessInfo() = default;
    OperatingSystemVersion version_{17, 0, 0};
};

}  // namespace ui
