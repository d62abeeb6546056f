#pragma once

#include "services/box/BoxEndpoints.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Error;
class Url;
}

namespace services::http {
class HttpClient;
}

namespace services::auth {
class OAuthSession;
class SecretStore;
}

namespace services::box {

class BoxUserClient;

// The Box content API client. At launch it gets the application's client
// identifier (32 lower-case letters and digits) and secret (32 letters and
// digits).
//
// Sign-in is OAuth 2 with a proof key, and the client secret goes with the
// token exchange: the client opens the service's sign-in page in the user's
// browser itself, takes the redirect on 127.0.0.1, keeps the tokens in the
// secret store and reports to the caller of authenticate directly.
class BoxClient {
public:
    using Completion = std::function<void(std::optional<platform::Error>)>;
    // Opens the sign-in page in the user's browser; returns whether it did.
    using OpenUrl = std::function<bool(const platform::Url&)>;

    static constexpr const char* SecretService = "orvanta.box";

    static BoxClient& shared();

    // Addresses from the service settings, the shared HTTP client and secret store.
    BoxClient();
    BoxClient(BoxEndpoints endpoints, http::HttpClient& http, auth::SecretStore& store);
    ~BoxClient();
    BoxClient(const BoxClient&) = delete;
    BoxClient& operator=(const BoxClient&) = delete;

    // Kept as given; isConfigured() tells whether both are of their forms and not
    // the shipped placeholders.
    void setClientIdAndSecret(const std::string& clientId, const std::string& clientSecret);
    bool isConfigured() const;
    const std::string& clientId() const { return clientId_; }
    // For the token exchange only; never to be logged.
    const std::string& clientSecret() const { return clientSecret_; }

    // Replaces the addresses; a running sign-in ends and the account's client is
    // dropped (the tokens, kept in the secret store, stay).
    void setEndpoints(BoxEndpoints endpoints);
    const BoxEndpoints& endpoints() const { return endpoints_; }
    // How the sign-in page is opened; by default through the application.
    void setOpenUrl(OpenUrl openUrl);

    // Completes with nothing when an account is signed in; otherwise opens the
    // sign-in and completes when it ends. A client that is not configured
    // completes with an error at once. One completion per call.
    void authenticate(Completion completion);
    bool isSignedIn();
    // The client of the signed-in account; nothing when none is.
    std::shared_ptr<BoxUserClient> authorizedClient();
    // Signs every account out here and in the secret store; objects that still
    // hold the account's client go on holding it.
    void logOutAll();

private:
    std::shared_ptr<auth::OAuthSession> session();

    BoxEndpoints endpoints_;
    http::HttpClient& http_;
    auth::SecretStore& store_;
    std::string clientId_;
    std::string clientSecret_;
    OpenUrl openUrl_;
    std::shared_ptr<auth::OAuthSession> session_;
    std::shared_ptr<BoxUserClient> authorizedClient_;
};

}  // namespace services::box
