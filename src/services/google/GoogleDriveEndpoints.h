#pragma once

#include <string>

namespace services {
class ServiceSettings;
}

namespace services::google {

// Where the Drive client sends its requests: the Drive API (listings,
// downloads, exports, deletes) and its upload API. Tests point them at a
// server on 127.0.0.1.
struct GoogleDriveEndpoints {
    std::string driveUrl;
    std::string uploadUrl;

    // Settings that are not configured leave their address empty, and calls to
    // it fail.
    static GoogleDriveEndpoints fromSettings(const ServiceSettings& settings);
};

}  // namespace services::google
