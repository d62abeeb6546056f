#pragma once

#include "platform/base/Error.h"
#include "platform/base/Url.h"
#include "services/auth/LoopbackRedirectListener.h"
#include "services/auth/OAuthConfiguration.h"
#include "services/auth/OAuthTokens.h"
#include "services/auth/PkceFlow.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services::http {
class HttpClient;
}

namespace services::auth {

class SecretStore;

// One service account's OAuth 2 sign-in (authorization code with PKCE and a
// loopback redirect) and its tokens: kept in the secret store, loaded on first
// use after a launch, refreshed shortly before they expire.
//
// Sign-in: the session listens on 127.0.0.1, opens the service's authorization
// page through the open-URL function, and waits. The browser's redirect comes
// back as a URL, which goes to the incoming-URL function when one is set (the
// application passes it through its own incoming-URL road, which gives it back
// to handleRedirect), otherwise straight to handleRedirect. A redirect whose
// state differs from the sign-in's is claimed and ignored: the sign-in waits
// on for its own. The listener stays until the sign-in ends, so the browser
// can be told whether it succeeded.
//
// Main thread only. Completions run exactly once, on the main queue, after the
// call returns. The code verifier, the tokens and the client secret are never
// written to a log or an error text.
class OAuthSession : public std::enable_shared_from_this<OAuthSession> {
public:
    using Completion = std::function<void(std::optional<platform::Error>)>;
    using TokenCompletion = std::function<void(std::optional<std::string> accessToken, std::optional<platform::Error>)>;
    using OpenUrl = std::function<bool(const platform::Url&)>;
    using IncomingUrl = std::function<void(const platform::Url&)>;
    // Seconds since the epoch.
    using Clock = std::function<double()>;

    OAuthSession(OAuthConfiguration configuration, http::HttpClient& client, SecretStore& store);
    // A sign-in or refresh still running completes as cancelled.
    ~OAuthSession();

    const OAuthConfiguration& configuration() const { return configuration_; }
    // Opens the authorization page in the user's browser; returns whether it did.
    void setOpenUrl(OpenUrl openUrl) { openUrl_ = std::move(openUrl); }
    void setIncomingUrl(IncomingUrl incomingUrl) { incomingUrl_ = std::move(incomingUrl); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Starts a sign-in; one still running ends as cancelled.
    void signIn(Completion completion);
    // Whether the URL is this session's redirect; when it is, the sign-in goes on
    // with it (or ends with its error).
    bool handleRedirect(const platform::Url& url);
    void cancelSignIn();
    bool isSigningIn() const { return pending_ != nullptr; }
    // The URL the browser is to be sent back to while a sign-in runs.
    std::string redirectUri() const { return listener_.redirectUri(); }

    bool isSignedIn();
    std::optional<OAuthTokens> tokens();
    // Forgets the tokens here and in the secret store.
    void signOut();

    // A current access token, refreshed first when it is about to expire.
    // Several calls during one refresh share it.
    void accessToken(TokenCompletion completion);
    // The service turned the token down (401): the next accessToken refreshes.
    void invalidateAccessToken();
    // The same, unless the token has been replaced since that one was given.
    void invalidateAccessToken(const std::string& refusedToken);

    // Sends the request with the account's token. Without one the completion gets
    // a response carrying the sign-in error. A 401 answer (a token that expired
    // or was revoked early) is met with one refresh and the request once more;
    // only a second 401 or a refused refresh reaches the completion. The
    // session stays alive until the completion has run; the returned task
    // cancels the request, the refresh and the second try included.
    std::shared_ptr<http::HttpTask> sendAuthorized(http::HttpClient& client, http::HttpRequest request,
        http::HttpClient::Completion completion, http::HttpClient::Progress progress = {});

private:
    struct PendingSignIn {
        PkceFlow flow;
        Completion completion;
        std::uint64_t id = 0;
        // Set once the redirect came: the code is being exchanged.
        bool exchanging = false;
    };

    void finishSignIn(std::optional<platform::Error> error);
    void sendWithToken(http::HttpClient& client, http::HttpRequest request, http::HttpClient::Completion completion,
        http::HttpClient::Progress progress, std::shared_ptr<http::HttpTask> task,
        std::optional<http::HttpResponse> refusal);
    void exchange(const std::string& code, const std::string& redirectUri);
    void refresh();
    void finishRefresh(const std::optional<std::string>& token, const std::optional<platform::Error>& error);
    void save(const OAuthTokens& tokens);
    void loadIfNeeded();
    double now() const;
    std::vector<std::pair<std::string, std::string>> withClientCredentials(
        std::vector<std::pair<std::string, std::string>> fields) const;
    std::optional<platform::Error> tokenError(long status, const std::optional<platform::Error>& error,
        const std::string& body) const;

    OAuthConfiguration configuration_;
    http::HttpClient& client_;
    SecretStore& store_;
    OpenUrl openUrl_;
    IncomingUrl incomingUrl_;
    Clock clock_;

    LoopbackRedirectListener listener_;
    std::unique_ptr<PendingSignIn> pending_;
    std::optional<OAuthTokens> tokens_;
    bool loaded_ = false;
    bool refreshing_ = false;
    std::uint64_t signInCount_ = 0;
    // Changes whenever the tokens are replaced or forgotten, so a refresh that
    // ends after a sign-out or a new sign-in does not bring old tokens back.
    std::uint64_t tokensGeneration_ = 0;
    std::vector<TokenCompletion> waiting_;
};

}  // namespace services::auth
