/*
 * Drives an OAuthSession through whole sign-ins against a FakeAuthorizationServer, with the test
 * playing the browser. The session's open-URL hook captures the authorization URL. grant records
 * the PKCE challenge and redirect URI for a new code, and comeBack sends the redirect to the
 * session's redirect URI over a real HttpClient. The token endpoint checks the client id, redirect
 * URI and code verifier before issuing tokens, which the session keeps in a SecretStore over a
 * MemorySecretBackend. A fixture-owned clock lets refresh tests move time forward, and each
 * asynchronous result is awaited by running the main queue until a flag flips or the timeout
 * passes.
 */
#include "services/auth/OAuthSession.h"

#include "platform/base/MainQueue.h"
#include "services/auth/MemorySecretBackend.h"
#include "services/auth/OAuthError.h"
#include "services/auth/SecretStore.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace services::auth {
namespace {

using orvanta::test::FakeHttpServer;
using Reply = FakeHttpServer::Reply;

// Seconds each runUntil waits on the main queue before the awaited condition is taken as failed.
constexpr double Timeout = 10;
// Distinct token texts, so tests can search the secret store and the home folder for exact values.
const std::string AccessToken = "access-5c1e9a";
const std::string RefreshedToken = "access-refreshed-77b2";
const std::string RefreshToken = "refresh-d40f13";

// The service's side: an authorization page the test plays the browser for, and
// a token endpoint that checks the code verifier against the challenge the
// authorization request carried.
class FakeAuthorizationServer {
public:
    FakeAuthorizationServer()
    {
        // Only POST /token is routed; the authorization page is never fetched over HTTP, because
        // grant plays it directly.
        server.route("POST", "/token", [this](const FakeHttpServer::Request& request) { return token(request); });
    }

    // What the browser would do on the authorization page: remember the
    // challenge for a new code and come back with it.
    std::string grant(const platform::Url& authorizeUrl, const std::string& challengeOverride = "")
    {
        // grant and token both read and change the maps and the counter, so both take the mutex.
        std::lock_guard lock(mutex);
        // Codes are numbered from one, so successive grants give code-1, code-2 and so on.
        const std::string code = "code-" + std::to_string(++issued);
        // An override replaces the URL's own challenge so a test can make the verifier fail to
        // match; a URL without code_challenge records an empty challenge.
        challenges[code] = challengeOverride.empty() ? authorizeUrl.queryValue("code_challenge").value_or("")
                                                      : challengeOverride;
        redirectUris[code] = authorizeUrl.queryValue("redirect_uri").value_or("");
        return code;
    }

    Reply token(const FakeHttpServer::Request& request)
    {
        std::lock_guard lock(mutex);
        // Any request that does not name client-1 is refused with 401 before its grant type is
        // looked at.
        if (request.param("client_id") != "client-1")
            return Reply::json(R"({"error":"invalid_client"})", 401);
        if (request.param("grant_type") == "authorization_code") {
            const std::string code = request.param("code");
            auto challenge = challenges.find(code);
            // The code must have been granted and not yet redeemed, arrive with the same redirect
            // URI as its authorization URL, and carry a verifier whose challenge equals the
            // recorded one; any miss answers invalid_grant.
            if (challenge == challenges.end() || redirectUris[code] != request.param("redirect_uri")
                || PkceFlow::challengeFor(request.param("code_verifier")) != challenge->second)
                return Reply::json(R"({"error":"invalid_grant"})", 400);
            // Erasing the challenge makes each code redeemable once; a second exchange of the same
            // code finds nothing and gets invalid_grant.
            challenges.erase(challenge);
            // expires_in of 3600 is what the refresh tests count down from; account_id is checked
            // among the session's token fields.
            nlohmann::json answer = { { "access_token", AccessToken }, { "refresh_token", RefreshToken },
                { "expires_in", 3600 }, { "token_type", "bearer" }, { "account_id", "dbid:42" } };
            return Reply::json(answer.dump());
        }
        // A refresh succeeds only with the issued refresh token and only while refreshAccepted
        // holds.
        if (request.param("grant_type") == "refresh_token" && request.param("refresh_token") == RefreshToken
            && refreshAccepted) {
            // The refresh answer carries no refresh_token, so the session has to keep the old one,
            // which the relaunch check asserts.
            nlohmann::json answer = { { "access_token", RefreshedToken }, { "expires_in", 3600 } };
            return Reply::json(answer.dump());
        }
        return Reply::json(R"({"error":"invalid_grant"})", 400);
    }

    FakeHttpServer server;
    std::mutex mutex;
    std::map<std::string, std::string> challenges;
    std::map<std::string, std::string> redirectUris;
    int issued = 0;
    // Cleared by a test to turn every later refresh into invalid_grant.
    bool refreshAccepted = true;
};

class OAuthSessionTest : public testing::Test {
protected:
    OAuthSessionTest()
        : backend(std::make_shared<MemorySecretBackend>())
        , store(backend)
    {
        // Safe in the body: authorization, client, backend and store are declared before session
        // and are already built.
        session = makeSession();
    }

    std::shared_ptr<OAuthSession> makeSession()
    {
        OAuthConfiguration configuration;
        configuration.clientId = "client-1";
        configuration.authorizeUrl = authorization.server.url("/oauth2/authorize");
        configuration.tokenUrl = authorization.server.url("/token");
        configuration.scopes = { "files.read", "files.write" };
        configuration.authorizeParameters = { { "token_access_type", "offline" } };
        // The service name the tokens are stored under; tests load them back with it and the
        // account default.
        configuration.secretService = "dropbox";
        auto made = std::make_shared<OAuthSession>(configuration, client, store);
        // Opening is recorded instead of launching a browser, and true reports that the open
        // succeeded.
        made->setOpenUrl([this](const platform::Url& url) {
            opened.push_back(url);
            return true;
        });
        // The session reads time only from this hook, so tests move time by adding seconds to
        // clock.
        made->setClock([this] { return clock; });
        return made;
    }

    // Starts a sign-in and returns the authorization URL the browser was sent to.
    platform::Url startSignIn()
    {
        // The completion counts its calls, so tests can check it runs once, and keeps the error,
        // which is empty on success.
        session->signIn([this](std::optional<platform::Error> error) {
            ++signInCompletions;
            signInError = std::move(error);
        });
        // signIn is expected to open the URL before it returns; with nothing opened, an empty Url
        // is returned after the failure is recorded.
        EXPECT_FALSE(opened.empty());
        return opened.empty() ? platform::Url() : opened.back();
    }

    // The browser follows the service's redirect back to the listener.
    http::HttpResponse comeBack(const platform::Url& authorizeUrl, const std::string& query)
    {
        std::optional<http::HttpResponse> page;
        // The target is the redirect_uri the authorization URL carries, which points at the
        // session's listener, with the query appended as given.
        client.send(http::HttpRequest::get(authorizeUrl.queryValue("redirect_uri").value_or("") + "?" + query),
            [&](http::HttpResponse response) { page = std::move(response); });
        // The reply is delivered through the main queue, so the queue runs until page is set or
        // Timeout passes.
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return page.has_value(); }, Timeout));
        // On a timeout a default response is returned, so callers still have a value to inspect.
        return page.value_or(http::HttpResponse {});
    }

    void waitForSignIn()
    {
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return signInCompletions > 0; }, Timeout));
        // Draining the queue after the first completion makes a second, unwanted completion show
        // up in the count.
        platform::MainQueue::main().runUntilIdle();
        EXPECT_EQ(signInCompletions, 1);
    }

    void signInFully()
    {
        platform::Url authorizeUrl = startSignIn();
        // The code is granted against this URL's challenge and redirect URI, and the state is
        // echoed so the session accepts the redirect.
        comeBack(authorizeUrl, "code=" + authorization.grant(authorizeUrl) + "&state="
                + authorizeUrl.queryValue("state").value_or(""));
        waitForSignIn();
        ASSERT_FALSE(signInError);
    }

    // Asks the session for a token and waits for its callback; both halves of the pair are empty
    // if the callback never ran.
    std::pair<std::optional<std::string>, std::optional<platform::Error>> accessToken()
    {
        std::optional<std::pair<std::optional<std::string>, std::optional<platform::Error>>> result;
        session->accessToken([&](std::optional<std::string> token, std::optional<platform::Error> error) {
            result.emplace(std::move(token), std::move(error));
        });
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return result.has_value(); }, Timeout));
        return result.value_or(std::make_pair(std::nullopt, std::nullopt));
    }

    FakeAuthorizationServer authorization;
    http::HttpClient client;
    std::shared_ptr<MemorySecretBackend> backend;
    SecretStore store;
    std::shared_ptr<OAuthSession> session;
    std::vector<platform::Url> opened;
    // A fixed start time in seconds; token expiry is measured against it.
    double clock = 1'700'000'000;
    int signInCompletions = 0;
    std::optional<platform::Error> signInError;
};

// Reads each regular file under folder in full and reports whether any of them contains text.
bool anyFileUnderContains(const std::string& folder, const std::string& text)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(OAuthSessionTest, SignsInThroughTheBrowserAndTheApplicationsIncomingUrlRoad)
{
    std::vector<platform::Url> incoming;
    // The session hands the incoming redirect to this hook, which passes it straight back through
    // handleRedirect; the redirect has to be claimed there.
    session->setIncomingUrl([&](const platform::Url& url) {
        incoming.push_back(url);
        EXPECT_TRUE(session->handleRedirect(url));
    });

    platform::Url authorizeUrl = startSignIn();
    EXPECT_EQ(authorizeUrl.path(), "/oauth2/authorize");
    EXPECT_EQ(authorizeUrl.queryValue("response_type"), "code");
    EXPECT_EQ(authorizeUrl.queryValue("client_id"), "client-1");
    EXPECT_EQ(authorizeUrl.queryValue("code_challenge_method"), "S256");
    EXPECT_EQ(authorizeUrl.queryValue("scope"), "files.read files.write");
    EXPECT_EQ(authorizeUrl.queryValue("token_access_type"), "offline");
    // The redirect URI sent to the service must equal the one the session reports, where its
    // listener waits.
    EXPECT_EQ(authorizeUrl.queryValue("redirect_uri"), session->redirectUri());
    // Only the challenge travels in the URL; the verifier stays with the session.
    EXPECT_EQ(authorizeUrl.query().find("code_verifier"), std::string::npos);
    EXPECT_TRUE(session->isSigningIn());
    EXPECT_EQ(signInCompletions, 0);

    const std::string state = authorizeUrl.queryValue("state").value_or("");
    http::HttpResponse page = comeBack(authorizeUrl, "code=" + authorization.grant(authorizeUrl) + "&state=" + state);
    EXPECT_EQ(page.status, 200);
    // A completed sign-in is answered with a 200 page that sends the user back to the application.
    EXPECT_NE(page.body.find("return to Orvanta"), std::string::npos);
    waitForSignIn();

    EXPECT_FALSE(signInError);
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].queryValue("state"), state);
    EXPECT_FALSE(session->isSigningIn());
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->tokens()->fields["account_id"], "dbid:42");
    EXPECT_EQ(accessToken().first, AccessToken);
    // Exactly one token request so far: the code exchange.
    EXPECT_EQ(authorization.server.requestCount("/token"), 1u);

    // The tokens are in the secret store and nowhere on disk.
    auto kept = store.load("dropbox", "default");
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find(RefreshToken), std::string::npos);
    // Both tokens are searched for in every file under the test home; finding either would mean it
    // was written to disk.
    EXPECT_FALSE(anyFileUnderContains(orvanta::test::TestEnvironment::home(), AccessToken));
    EXPECT_FALSE(anyFileUnderContains(orvanta::test::TestEnvironment::home(), RefreshToken));

    // The listener is gone once the browser came back.
    EXPECT_EQ(comeBack(authorizeUrl, "code=again&state=" + state).transportError->code(),
        http::HttpError::CannotConnectToHost);
}

TEST_F(OAuthSessionTest, RedirectsThatDoNotCompleteTheSignInEndItWithTheirError)
{
    struct Case {
        const char* name;
        std::function<std::string(FakeAuthorizationServer&, const platform::Url&, const std::string& state)> query;
        platform::Error expected;
        // Token requests the case should cause: none when the redirect carries no usable code.
        std::size_t tokenRequests;
    };
    const std::vector<Case> cases = {
        { "refused",
            [](auto&, const auto&, const auto& state) { return "error=access_denied&state=" + state; },
            OAuthError::make(OAuthError::AccessDenied), 0 },
        { "no code", [](auto&, const auto&, const auto& state) { return "state=" + state; },
            OAuthError::make(OAuthError::InvalidResponse), 0 },
        { "verifier does not match the challenge",
            [](auto& server, const auto& url, const auto& state) {
                // The code is granted with another verifier's challenge, so the session's exchange
                // reaches the token endpoint and fails with invalid_grant.
                return "code=" + server.grant(url, PkceFlow::challengeFor("another verifier")) + "&state=" + state;
            },
            OAuthError::make(OAuthError::InvalidGrant), 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Counts are taken per case because the server is shared across the loop; the completion
        // counter is reset so waitForSignIn checks one completion per case.
        const std::size_t tokenRequestsBefore = authorization.server.requestCount("/token");
        signInCompletions = 0;
        platform::Url authorizeUrl = startSignIn();
        auto page = comeBack(authorizeUrl,
            testCase.query(authorization, authorizeUrl, authorizeUrl.queryValue("state").value_or("")));
        // A page for a sign-in that failed never says finished.
        EXPECT_EQ(page.body.find("finished"), std::string::npos) << page.body;
        waitForSignIn();
        ASSERT_TRUE(signInError);
        EXPECT_EQ(*signInError, testCase.expected);
        EXPECT_EQ(authorization.server.requestCount("/token") - tokenRequestsBefore, testCase.tokenRequests);
        EXPECT_FALSE(session->isSignedIn());
        // Nothing is stored for a failed sign-in.
        EXPECT_FALSE(store.load("dropbox", "default"));
    }
}

// Any local account can send the listener a request: one without the
// sign-in's state is answered with an error and the sign-in waits on for the
// browser's, whose page says it is finished once it is.
TEST_F(OAuthSessionTest, ARequestWithoutTheSignInsStateDoesNotEndIt)
{
    platform::Url authorizeUrl = startSignIn();
    const std::string state = authorizeUrl.queryValue("state").value_or("");
    // A granted code with a forged state, then a code with no state at all: each is answered 400
    // and neither ends the sign-in.
    for (const auto& query : { "code=" + authorization.grant(authorizeUrl) + "&state=forged", std::string("code=x") }) {
        auto page = comeBack(authorizeUrl, query);
        EXPECT_EQ(page.status, 400) << query;
        EXPECT_EQ(page.body.find("finished"), std::string::npos) << query;
    }
    // The queue is drained first, so a late completion would already have been counted.
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(session->isSigningIn());
    EXPECT_EQ(signInCompletions, 0);

    auto page = comeBack(authorizeUrl, "code=" + authorization.grant(authorizeUrl) + "&state=" + state);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Signing in is finished"), std::string::npos) << page.body;
    waitForSignIn();
    EXPECT_FALSE(signInError);
}

TEST_F(OAuthSessionTest, OnlyItsOwnRedirectIsClaimed)
{
    platform::Url authorizeUrl = startSignIn();
    // The session's own redirect, built from its redirect URI and the sign-in's state, against
    // which three others differing in scheme, port or path are tried.
    auto redirect = *platform::Url::parse(
        session->redirectUri() + "?code=x&state=" + authorizeUrl.queryValue("state").value_or(""));
    // A custom scheme, another port and another path on the listener's port are each declined, and
    // the sign-in keeps running.
    EXPECT_FALSE(session->handleRedirect(*platform::Url::parse("orvanta-db://1/connect?state=y")));
    EXPECT_FALSE(session->handleRedirect(*platform::Url::parse("http://127.0.0.1:1/oauth2/callback?state=y")));
    EXPECT_FALSE(session->handleRedirect(
        *platform::Url::parse("http://127.0.0.1:" + std::to_string(*redirect.port()) + "/other?state=y")));
    EXPECT_TRUE(session->isSigningIn());
    // The real redirect is claimed once; that ends the sign-in, so the same URL is not claimed
    // again.
    EXPECT_TRUE(session->handleRedirect(redirect));
    EXPECT_FALSE(session->handleRedirect(redirect));
}

TEST_F(OAuthSessionTest, ANewOrCancelledSignInEndsTheRunningOneAsCancelledOnce)
{
    startSignIn();
    std::optional<platform::Error> firstError;
    int firstCompletions = signInCompletions;
    // Starting a second sign-in ends the first with Cancelled, delivered through the main queue.
    session->signIn([&](std::optional<platform::Error> error) {
        ++firstCompletions;
        firstError = std::move(error);
    });
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(signInCompletions, 1);
    ASSERT_TRUE(signInError);
    EXPECT_EQ(*signInError, OAuthError::make(OAuthError::Cancelled));

    // Cancelling twice still completes the second sign-in only once.
    session->cancelSignIn();
    session->cancelSignIn();
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(firstCompletions, 1);
    EXPECT_EQ(*firstError, OAuthError::make(OAuthError::Cancelled));
    EXPECT_FALSE(session->isSigningIn());

    // With the open hook failing, signIn reports CannotStart, and only from the queue, never
    // before it returns.
    session->setOpenUrl([](const platform::Url&) { return false; });
    signInCompletions = 0;
    session->signIn([&](std::optional<platform::Error> error) {
        ++signInCompletions;
        signInError = std::move(error);
    });
    EXPECT_EQ(signInCompletions, 0);
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(*signInError, OAuthError::make(OAuthError::CannotStart));
}

TEST_F(OAuthSessionTest, RefreshesOnceForEveryCallerWhenTheTokenIsAboutToExpire)
{
    signInFully();
    // 3600 − 30 = 3570 seconds after sign-in, 30 seconds before the one-hour expiry, the token
    // must already be refreshed.
    clock += 3600 - 30;

    std::vector<std::optional<std::string>> tokens;
    // Three callers ask at once and none is answered synchronously; all get the refreshed token,
    // and the server sees two token requests in total: the code exchange and one shared refresh.
    for (int i = 0; i < 3; ++i)
        session->accessToken([&](std::optional<std::string> token, std::optional<platform::Error>) { tokens.push_back(token); });
    EXPECT_TRUE(tokens.empty());
    EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return tokens.size() == 3; }, Timeout));
    for (const auto& token : tokens)
        EXPECT_EQ(token, RefreshedToken);
    EXPECT_EQ(authorization.server.requestCount("/token"), 2u);

    // The refresh token is kept when the answer has none; a new launch finds it all.
    auto relaunched = makeSession();
    ASSERT_TRUE(relaunched->isSignedIn());
    EXPECT_EQ(relaunched->tokens()->accessToken, RefreshedToken);
    EXPECT_EQ(relaunched->tokens()->refreshToken, RefreshToken);
    // The expiry is the refresh time plus expires_in: the already advanced clock plus 3600.
    EXPECT_DOUBLE_EQ(relaunched->tokens()->expiresAt, clock + 3600);

    // A token the service turned down is refreshed even before its time.
    session->invalidateAccessToken();
    EXPECT_EQ(accessToken().first, RefreshedToken);
    // The third token request is the forced refresh.
    EXPECT_EQ(authorization.server.requestCount("/token"), 3u);
}

TEST_F(OAuthSessionTest, ARejectedRefreshSignsOutAndOtherFailuresKeepTheTokens)
{
    signInFully();
    // 4000 seconds is past the token's 3600-second life, so any token request must refresh.
    clock += 4000;

    // The service cannot be reached: tokens stay for a later try.
    auto unreachable = makeSession();
    OAuthConfiguration offline = unreachable->configuration();
    // The same configuration apart from a token URL on a port FakeHttpServer reports as unused, so
    // the refresh cannot connect.
    offline.tokenUrl = "http://127.0.0.1:" + std::to_string(FakeHttpServer::unusedPort()) + "/token";
    auto offlineSession = std::make_shared<OAuthSession>(offline, client, store);
    offlineSession->setClock([this] { return clock; });
    std::optional<platform::Error> offlineError;
    bool offlineDone = false;
    offlineSession->accessToken([&](std::optional<std::string>, std::optional<platform::Error> error) {
        offlineError = std::move(error);
        offlineDone = true;
    });
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return offlineDone; }, Timeout));
    ASSERT_TRUE(offlineError);
    EXPECT_EQ(offlineError->code(), http::HttpError::CannotConnectToHost);
    // A transport failure keeps the session signed in and the tokens stored.
    EXPECT_TRUE(offlineSession->isSignedIn());
    EXPECT_TRUE(store.load("dropbox", "default"));

    // Now the reachable service refuses the refresh token: the session signs out and removes the
    // stored tokens.
    authorization.refreshAccepted = false;
    auto [token, error] = accessToken();
    EXPECT_FALSE(token);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, OAuthError::make(OAuthError::InvalidGrant));
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(store.load("dropbox", "default"));

    // Once signed out, asking again fails with NotSignedIn.
    auto [none, notSignedIn] = accessToken();
    EXPECT_EQ(*notSignedIn, OAuthError::make(OAuthError::NotSignedIn));
}

TEST_F(OAuthSessionTest, SigningOutForgetsTheTokensEverywhere)
{
    signInFully();
    session->signOut();
    EXPECT_FALSE(session->isSignedIn());
    // Signing out leaves the backend empty, and a new session over the same store finds nothing to
    // load.
    EXPECT_EQ(backend->count(), 0u);
    EXPECT_FALSE(makeSession()->isSignedIn());
}

}  // namespace
}  // namespace services::auth
