/*
 * Runs the sign-in and the token life of one account. signIn starts the loopback listener and
 * opens the authorization URL; handleRedirect checks the redirect and passes the code to exchange,
 * which saves the answer and reports through finishSignIn. accessToken serves the stored token or
 * queues callers in waiting_ while a single refresh runs, and finishRefresh answers them all.
 * sendAuthorized adds a bearer token and one retry after a 401 on top of accessToken. The exchange
 * and refresh callbacks hold only a weak pointer and check the sign-in id or tokensGeneration_, so
 * late replies cannot change a newer state.
 */
#include "services/auth/OAuthSession.h"

#include "platform/base/MainQueue.h"
#include "services/auth/OAuthError.h"
#include "services/auth/SecretStore.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "services/http/RetryPolicy.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace services::auth {

namespace {

// Every completion goes through the main queue, so it runs after the call that asked has returned,
// never inside it.
void post(std::function<void()> task)
{
    platform::MainQueue::main().async(std::move(task));
}

// Joins with single spaces and no trailing one: {"read","write"} gives "read write", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

OAuthSession::OAuthSession(OAuthConfiguration configuration, http::HttpClient& client, SecretStore& store)
    : configuration_(std::move(configuration))
    , client_(client)
    , store_(store)
{
}

// Ends a running sign-in as cancelled, then answers every caller still waiting for a refresh with
// Cancelled. The refresh's own callback later finds the session gone and does nothing.
OAuthSession::~OAuthSession()
{
    cancelSignIn();
    for (auto& completion : waiting_)
        post([completion = std::move(completion)] { completion(std::nullopt, OAuthError::make(OAuthError::Cancelled)); });
}

// An injected clock takes precedence. Otherwise the result is wall-clock seconds since the epoch,
// the same scale as expiresAt.
double OAuthSession::now() const
{
    if (clock_)
        return clock_();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void OAuthSession::signIn(Completion completion)
{
    // Only one sign-in runs at a time: the previous one's completion gets Cancelled before the new
    // one is made.
    cancelSignIn();
    // Each sign-in gets a fresh verifier and state plus a new id. The exchange callback compares
    // that id to ignore answers meant for a replaced sign-in.
    pending_ = std::make_unique<PendingSignIn>(PendingSignIn { PkceFlow::make(), std::move(completion), ++signInCount_ });

    // The listener's callback holds only a weak pointer, so a redirect arriving after the session
    // is destroyed is dropped.
    std::weak_ptr<OAuthSession> weak = weak_from_this();
    const bool listening = listener_.start(configuration_.redirectPort, configuration_.redirectPath,
        pending_->flow.state(), [weak](const platform::Url& url) {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->incomingUrl_)
                self->incomingUrl_(url);
            else
                self->handleRedirect(url);
        });
    // This failure still goes through finishSignIn, so the completion runs asynchronously rather
    // than not at all.
    if (!listening) {
        finishSignIn(OAuthError::make(OAuthError::CannotStart));
        return;
    }

    std::vector<std::pair<std::string, std::string>> parameters = {
        { "response_type", "code" },
        { "client_id", configuration_.clientId },
        { "redirect_uri", listener_.redirectUri() },
        { "code_challenge", pending_->flow.codeChallenge() },
        { "code_challenge_method", PkceFlow::ChallengeMethod },
        { "state", pending_->flow.state() },
    };
    if (!configuration_.scopes.empty())
        parameters.emplace_back("scope", joined(configuration_.scopes));
    for (const auto& parameter : configuration_.authorizeParameters)
        parameters.push_back(parameter);
    // Keeps query parameters already in the configured URL: ".../authorize?tenant=x" gets "&"
    // before the new ones, and a URL without a query gets "?".
    const char* separator = configuration_.authorizeUrl.find('?') == std::string::npos ? "?" : "&";
    auto url = platform::Url::parse(configuration_.authorizeUrl + separator + http::HttpRequest::formEncode(parameters));
    // An unparsable URL, no opener, or an opener returning false all end the sign-in as
    // CannotStart, which also stops the listener.
    if (!url || !openUrl_ || !openUrl_(*url))
        finishSignIn(OAuthError::make(OAuthError::CannotStart));
}

void OAuthSession::cancelSignIn()
{
    if (pending_)
        finishSignIn(OAuthError::make(OAuthError::Cancelled));
}

// The listener is finished and stopped even when nothing is pending. pending_ is cleared before
// the completion is posted, so isSigningIn is already false when it runs.
void OAuthSession::finishSignIn(std::optional<platform::Error> error)
{
    // The browser that brought the redirect is told how it ended.
    listener_.finish(!error);
    listener_.stop();
    if (!pending_)
        return;
    Completion completion = std::move(pending_->completion);
    pending_.reset();
    post([completion = std::move(completion), error = std::move(error)] { completion(error); });
}

bool OAuthSession::handleRedirect(const platform::Url& url)
{
    // Returns false for URLs that are not this sign-in's: no sign-in, a code already being
    // exchanged, or a closed listener. Those URLs are left to other handlers.
    if (!pending_ || pending_->exchanging || !listener_.isListening())
        return false;
    // Only the exact loopback address, port and path the listener was started with count as the
    // redirect.
    if (url.scheme() != "http" || url.host() != "127.0.0.1" || url.port() != listener_.port()
        || url.path() != listener_.path())
        return false;

    // Anyone on this computer can send a request like it: one without the
    // sign-in's state is not its answer, and the sign-in waits on for that.
    if (url.queryValue("state").value_or("") != pending_->flow.state())
        return true;
    const std::string redirectUri = listener_.redirectUri();
    // An error parameter ends the sign-in: access_denied becomes AccessDenied, and any other error
    // value becomes InvalidResponse.
    if (auto error = url.queryValue("error")) {
        finishSignIn(OAuthError::make(*error == "access_denied" ? OAuthError::AccessDenied : OAuthError::InvalidResponse));
        return true;
    }
    auto code = url.queryValue("code");
    // A missing or empty code is treated as a malformed answer.
    if (!code || code->empty()) {
        finishSignIn(OAuthError::make(OAuthError::InvalidResponse));
        return true;
    }
    // Once exchanging is set, any further redirect returns false, so a code is exchanged only
    // once.
    pending_->exchanging = true;
    exchange(*code, redirectUri);
    return true;
}

// Client credentials are appended to every token request. The secret is added only when
// configured, so other clients send just client_id.
std::vector<std::pair<std::string, std::string>> OAuthSession::withClientCredentials(
    std::vector<std::pair<std::string, std::string>> fields) const
{
    fields.emplace_back("client_id", configuration_.clientId);
    if (!configuration_.clientSecret.empty())
        fields.emplace_back("client_secret", configuration_.clientSecret);
    return fields;
}

std::optional<platform::Error> OAuthSession::tokenError(
    long status, const std::optional<platform::Error>& error, const std::string& body) const
{
    // Only a 400 or 401 whose JSON body says invalid_grant becomes InvalidGrant. Any other
    // failure, an unparsable body included, keeps the HTTP client's error unchanged.
    if (status == 400 || status == 401) {
        auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
        if (json.is_object() && json.value("error", "") == "invalid_grant")
            return OAuthError::make(OAuthError::InvalidGrant);
    }
    return error;
}

void OAuthSession::exchange(const std::string& code, const std::string& redirectUri)
{
    // The verifier goes only to the token endpoint; the service checks it against the challenge
    // sent with the authorization request.
    auto request = http::HttpRequest::form(configuration_.tokenUrl,
        withClientCredentials({
            { "grant_type", "authorization_code" },
            { "code", code },
            { "redirect_uri", redirectUri },
            { "code_verifier", pending_->flow.codeVerifier() },
        }));
    client_.send(std::move(request), [weak = weak_from_this(), attempt = pending_->id](http::HttpResponse response) {
        auto self = weak.lock();
        // A sign-in that was cancelled or replaced meanwhile is over already.
        if (!self || !self->pending_ || self->pending_->id != attempt)
            return;
        if (!response.isSuccess()) {
            self->finishSignIn(self->tokenError(response.status, response.error(), response.body));
            return;
        }
        auto answer = response.json();
        // A body that is not JSON or lacks an access token ends the sign-in as InvalidResponse,
        // and nothing is stored.
        auto tokens = answer ? OAuthTokens::fromTokenResponse(*answer, self->now()) : std::nullopt;
        if (!tokens) {
            self->finishSignIn(OAuthError::make(OAuthError::InvalidResponse));
            return;
        }
        // Tokens are saved before the completion is posted, so isSignedIn is already true when it
        // runs.
        self->save(*tokens);
        self->finishSignIn(std::nullopt);
    });
}

// Bumping the generation makes any refresh already in flight discard its answer instead of
// overwriting these tokens.
void OAuthSession::save(const OAuthTokens& tokens)
{
    ++tokensGeneration_;
    tokens_ = tokens;
    loaded_ = true;
    store_.store(configuration_.secretService, configuration_.secretAccount, tokens.serialized());
}

// Reads the secret store at most once per session; after that, tokens_ alone counts. A stored
// value that cannot be read back leaves the session signed out.
void OAuthSession::loadIfNeeded()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (auto secret = store_.load(configuration_.secretService, configuration_.secretAccount))
        tokens_ = OAuthTokens::deserialized(*secret);
}

bool OAuthSession::isSignedIn()
{
    loadIfNeeded();
    return tokens_.has_value();
}

std::optional<OAuthTokens> OAuthSession::tokens()
{
    loadIfNeeded();
    return tokens_;
}

void OAuthSession::signOut()
{
    // Setting loaded_ keeps the next use from reloading from the store. The generation bump makes
    // a running refresh answer its waiters with NotSignedIn instead of saving tokens.
    loaded_ = true;
    ++tokensGeneration_;
    tokens_.reset();
    store_.remove(configuration_.secretService, configuration_.secretAccount);
}

void OAuthSession::invalidateAccessToken()
{
    loadIfNeeded();
    if (tokens_)
        tokens_->expiresAt = 1;  // long past: the next use refreshes
}

void OAuthSession::invalidateAccessToken(const std::string& refusedToken)
{
    // Requests sent with the old token may be turned down after a refresh has
    // already replaced it; the new one stays.
    loadIfNeeded();
    if (tokens_ && tokens_->accessToken == refusedToken)
        tokens_->expiresAt = 1;
}

void OAuthSession::accessToken(TokenCompletion completion)
{
    loadIfNeeded();
    if (!tokens_) {
        post([completion = std::move(completion)] { completion(std::nullopt, OAuthError::make(OAuthError::NotSignedIn)); });
        return;
    }
    // Example: with refreshMargin 60 and expiresAt 1000, the token is served as is at now 930 but
    // refreshed at now 940. A token with expiresAt 0 is never refreshed here.
    if (!tokens_->expiresWithin(configuration_.refreshMargin, now())) {
        post([completion = std::move(completion), token = tokens_->accessToken] { completion(token, std::nullopt); });
        return;
    }
    if (tokens_->refreshToken.empty()) {
        // An expired sign-in that cannot be refreshed is over.
        signOut();
        post([completion = std::move(completion)] { completion(std::nullopt, OAuthError::make(OAuthError::InvalidGrant)); });
        return;
    }
    // Callers are queued and only the first starts a refresh, so concurrent requests share one
    // token request.
    waiting_.push_back(std::move(completion));
    if (!refreshing_)
        refresh();
}

void OAuthSession::refresh()
{
    // refreshing_ stays set until finishRefresh, which every path of the callback reaches while
    // the session exists.
    refreshing_ = true;
    auto request = http::HttpRequest::form(configuration_.tokenUrl,
        withClientCredentials({ { "grant_type", "refresh_token" }, { "refresh_token", tokens_->refreshToken } }));
    // The token endpoint's own trouble (429, a 5xx) passes like any
    // request's: it is tried again after a wait, and only a refused grant
    // ends the sign-in.
    request.retry = http::RetryPolicy {};
    // The generation captured here reveals tokens that were replaced or forgotten while the
    // request ran.
    client_.send(std::move(request), [weak = weak_from_this(), generation = tokensGeneration_](http::HttpResponse response) {
        auto self = weak.lock();
        if (!self)
            return;
        // If the tokens changed meanwhile, this answer is discarded. Waiters get the current
        // access token, or NotSignedIn after a sign-out.
        if (generation != self->tokensGeneration_) {
            if (self->tokens_)
                self->finishRefresh(self->tokens_->accessToken, std::nullopt);
            else
                self->finishRefresh(std::nullopt, OAuthError::make(OAuthError::NotSignedIn));
            return;
        }
        if (!response.isSuccess()) {
            auto error = self->tokenError(response.status, response.error(), response.body);
            // A refresh token the service no longer takes means signing in again.
            if (error && OAuthError::is(*error, OAuthError::InvalidGrant))
                self->signOut();
            self->finishRefresh(std::nullopt, error);
            return;
        }
        auto answer = response.json();
        // The current tokens are passed as previous, so a refresh answer without refresh_token
        // keeps the old refresh token and the extra fields.
        auto tokens = answer && self->tokens_ ? OAuthTokens::fromTokenResponse(*answer, self->now(), &*self->tokens_)
                                              : std::nullopt;
        if (!tokens) {
            self->finishRefresh(std::nullopt, OAuthError::make(OAuthError::InvalidResponse));
            return;
        }
        self->save(*tokens);
        self->finishRefresh(tokens->accessToken, std::nullopt);
    });
}

void OAuthSession::finishRefresh(const std::optional<std::string>& token, const std::optional<platform::Error>& error)
{
    refreshing_ = false;
    // The queue is taken out before any completion is called. A completion that asks accessToken
    // again therefore starts a fresh queue and refresh instead of being cleared with this one.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    // Already on the main queue, after the calls that asked have returned.
    for (auto& completion : waiting)
        completion(token, error);
}

std::shared_ptr<http::HttpTask> OAuthSession::sendAuthorized(http::HttpClient& client, http::HttpRequest request,
    http::HttpClient::Completion completion, http::HttpClient::Progress progress)
{
    // The task exists before any request is sent, so cancelling it also reaches the token wait and
    // the retry, which both check it.
    auto task = std::make_shared<http::HttpTask>();
    sendWithToken(client, std::move(request), std::move(completion), std::move(progress), task, std::nullopt);
    return task;
}

void OAuthSession::sendWithToken(http::HttpClient& client, http::HttpRequest request,
    http::HttpClient::Completion completion, http::HttpClient::Progress progress, std::shared_ptr<http::HttpTask> task,
    std::optional<http::HttpResponse> refusal)
{
    // The strong self pointer keeps the session alive until the completion runs. client is
    // captured by reference, so it must outlive the whole exchange.
    accessToken([self = shared_from_this(), &client, request = std::move(request), completion = std::move(completion),
                    progress = std::move(progress), task, refusal = std::move(refusal)](std::optional<std::string> token,
                    std::optional<platform::Error> tokenError) mutable {
        // If the task was cancelled while the token was awaited, the completion gets a Cancelled
        // transport error and no request is sent.
        if (task->isCancelled()) {
            http::HttpResponse response;
            response.transportError = http::HttpError::make(http::HttpError::Cancelled);
            completion(std::move(response));
            return;
        }
        if (!token) {
            // A refresh that failed for another reason than a refused grant
            // leaves the service's own refusal as the answer.
            const bool signedOut = tokenError
                && (OAuthError::is(*tokenError, OAuthError::InvalidGrant)
                    || OAuthError::is(*tokenError, OAuthError::NotSignedIn));
            if (refusal && !signedOut) {
                completion(std::move(*refusal));
                return;
            }
            http::HttpResponse response;
            // Without a token, the error from accessToken becomes the transport error; NotSignedIn
            // is only the fallback.
            response.transportError = tokenError.value_or(OAuthError::make(OAuthError::NotSignedIn));
            completion(std::move(response));
            return;
        }
        // The request is copied, so the unsigned original stays available for a second attempt
        // with a newer token.
        auto attempt = request;
        attempt.setBearerToken(*token);
        const bool retried = refusal.has_value();
        task->follow(client.send(std::move(attempt),
            [self, &client, request, completion = std::move(completion), progress, task, retried, token = *token](
                http::HttpResponse response) mutable {
                // Any status but 401, success or failure, is the answer.
                if (response.status != 401) {
                    completion(std::move(response));
                    return;
                }
                // Only the token used for this attempt is invalidated, so a token that another
                // request's refresh already replaced is kept.
                self->invalidateAccessToken(token);
                // A second 401, or a cancelled task, is final. Otherwise the request goes once
                // more, carrying this 401 as the refusal to return if the refresh fails for
                // another reason.
                if (retried || task->isCancelled()) {
                    completion(std::move(response));
                    return;
                }
                self->sendWithToken(client, std::move(request), std::move(completion), std::move(progress), task,
                    std::move(response));
            },
            progress));
    });
}

}  // namespace services::auth
