#pragma once

#include <string>

namespace services {
class ServiceSettings;
}

namespace services::dropbox {

// Where the client sends its requests: the sign-in page, the RPC API (tokens,
// listings, deletes) and the content API (downloads, uploads). Tests point them
// at a server on 127.0.0.1.
struct DropboxEndpoints {
    std::string authorizeUrl;
    std::string apiUrl;
    std::string contentUrl;

    // Settings that are not configured leave their address empty, and calls to
    // it fail.
    static DropboxEndpoints fromSettings(const ServiceSettings& settings);
};

}  // namespace services::dropbox
