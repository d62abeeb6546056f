#pragma once

#include <string>

namespace services {
class ServiceSettings;
}

namespace services::box {

// Where the client sends its requests: the sign-in page, the API (tokens,
// listings, downloads, deletes) and the upload API. Tests point them at a
// server on 127.0.0.1.
struct BoxEndpoints {
    std::string authorizeUrl;
    std::string apiUrl;
    std::string uploadUrl;

    // Settings that are not configured leave their address empty, and calls to
    // it fail.
    static BoxEndpoints fromSettings(const ServiceSettings& settings);
};

}  // namespace services::box
