#pragma once

#include <string>

namespace vexo {

// Settings of the engine library: the folder where it keeps its scratch files
// (its own office profile, files prepared for sending).
class TULKSettings {
public:
    const std::string& temporaryPath() const { return temporaryPath_; }
    void setTemporaryPath(const std::string& path) { temporaryPath_ = path; }

private:
    std::string temporaryPath_;
};

}  // namespace vexo
