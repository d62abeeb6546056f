#pragma once

#include "services/dropbox/AuthResult.h"
#include "services/dropbox/DropboxEndpoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Url;
}

namespace ui {
class Application;
class ViewController;
}

namespace services::http {
class HttpClient;
}

namespace services::auth {
class OAuthSession;
class SecretStore;
}

namespace services::dropbox {

class DropboxUserClient;

// The Dropbox API client, one linked account. Set up at launch with the
// application's key (15 lower-case letters and digits).
//
// Sign-in is OAuth 2 with a proof key and no client secret: the browser goes to
// the service's authorization page and comes back to a listener on 127.0.0.1,
// the client exchanges the code for tokens (kept in the secret store), and then
// hands the application an incoming URL of its own scheme, "db-<app key>", that
// tells how the sign-in ended. handleRedirectURL recognizes that URL and gives
// the result; it carries a random state, so no other URL of the scheme passes
// for it.
class DropboxClient {
public:
    // Opens the authorization page in the user's browser; returns whether it did.
    using OpenUrl = std::function<bool(const platform::Url&)>;

    static constexpr const char* SecretService = "orvanta.dropbox";

    static DropboxClient& shared();

    // Addresses from the service settings, the shared HTTP client and secret store.
    DropboxClient();
    DropboxClient(DropboxEndpoints endpoints, http::HttpClient& http, auth::SecretStore& store);
    ~DropboxClient();
    DropboxClient(const DropboxClient&) = delete;
    DropboxClient& operator=(const DropboxClient&) = delete;

    // Kept as given; isConfigured() tells whether it is of its form and not the
    // shipped placeholder.
    void setupWithAppKey(const std::string& appKey);
    bool isSetUp() const { return setUp_; }
    bool isConfigured() const;
    const std::string& appKey() const { return appKey_; }

    // Replaces the addresses; a running sign-in ends and the clients are reset
    // (the link, kept in the secret store, stays).
    void setEndpoints(DropboxEndpoints endpoints);
    const DropboxEndpoints& endpoints() const { return endpoints_; }

    // Whether the URL has the scheme of this client's sign-in redirect; never for
    // a client that is not configured.
    bool isSignInRedirect(const platform::Url& url) const;

    // Starts a sign-in: the authorization page is opened through openUrl and the
    // outcome comes back through the application's incoming URLs. A sign-in
    // still running is replaced and reports nothing. A client that is not
    // configured starts none.
    void authorizeFromController(ui::Application& application, const std::shared_ptr<ui::ViewController>& controller,
        OpenUrl openUrl);
    bool isSigningIn() const { return signingIn_; }

    // The result of a sign-in when the URL is the redirect of one this client
    // ran; nothing ("not mine") otherwise, so the URL goes on to the other
    // handlers. Each result is given once.
    std::optional<AuthResult> handleRedirectURL(const platform::Url& url);

    bool isLinked();
    // The client of the linked account, kept until the clients are reset;
    // nothing when no account is linked.
    std::shared_ptr<DropboxUserClient> authorizedClient();

    // Forgets the linked account (here and in the secret store) and drops the
    // account's client; objects that still hold it go on holding it.
    void unlinkAndResetClients();
    void unlink() { unlinkAndResetClients(); }

private:
    std::shared_ptr<auth::OAuthSession> session();
    void finishSignIn(ui::Application& application, std::uint64_t attempt, AuthResult result);

    DropboxEndpoints endpoints_;
    http::HttpClient& http_;
    auth::SecretStore& store_;
    bool setUp_ = false;
    std::string appKey_;
    std::shared_ptr<auth::OAuthSession> session_;
    std::shared_ptr<DropboxUserClient> authorizedClient_;
    bool signingIn_ = false;
    std::uint64_t attempts_ = 0;
    // The outcome waiting for its redirect URL, with the state that URL carries.
    std::optional<AuthResult> finished_;
    std::string finishedState_;
    // Expires with the client, so a session's late completion finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace services::dropbox
