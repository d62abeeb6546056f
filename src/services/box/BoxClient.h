#pragma once

#include <string>

namespace services::box {

// The Box content API client. At launch it gets the application's client
// identifier (32 lower-case letters and digits) and secret (32 letters and
// digits); its sign-in and content operations come with the Box storage place.
class BoxClient {
public:
    static BoxClient& shared();

    // Kept as given; isConfigured() tells whether both are of their forms and not
    // the shipped placeholders.
    void setClientIdAndSecret(const std::string& clientId, const std::string& clientSecret);
    bool isConfigured() const;
    const std::string& clientId() const { return clientId_; }
    // For the token exchange only; never to be logged.
    const std::string& clientSecret() const { return clientSecret_; }

private:
    std::string clientId_;
    std::string clientSecret_;
};

}  // namespace services::box
