#pragma once

#include <string>
#include <utility>
#include <vector>

namespace services::auth {

// What one service's sign-in needs: its endpoints, the application's
// credentials (from the service settings), and where its tokens are kept.
struct OAuthConfiguration {
    std::string clientId;
    // Only for services that want one from installed applications too; it is
    // sent to the token endpoint and nowhere else.
    std::string clientSecret;
    std::string authorizeUrl;
    std::string tokenUrl;
    std::vector<std::string> scopes;
    // Further parameters of the authorization request (an offline-access flag).
    std::vector<std::pair<std::string, std::string>> authorizeParameters;

    // The loopback redirect: http://127.0.0.1:<port><redirectPath>; port 0 lets
    // the system choose one for each sign-in.
    std::string redirectPath = "/oauth2/callback";
    int redirectPort = 0;

    // The secret store's keys for the tokens.
    std::string secretService;
    std::string secretAccount = "default";

    // A token this close to its expiry is refreshed before use.
    double refreshMargin = 60;
};

}  // namespace services::auth
