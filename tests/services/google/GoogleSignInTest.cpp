#include "services/google/GoogleSignIn.h"

#include "platform/ui/Application.h"
#include "platform/ui/RecordingUrlOpener.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"
#include "services/google/DriveService.h"
#include "services/google/FakeGoogleTokenEndpoint.h"
#include "services/http/HttpClient.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "services/auth/OAuthTokens.h"
#include "services/auth/SecretStore.h"

#include <gtest/gtest.h>

using services::google::GoogleSignIn;
using services::google::GoogleSignInDelegate;
using services::google::GoogleUser;

namespace {

const std::string ClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const std::string ClientSecret = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";

struct RecordingDelegate : GoogleSignInDelegate {
    void didSignInForUser(std::shared_ptr<GoogleUser> user, std::optional<platform::Error> error) override
    {
        reports.push_back({ user, error });
    }
    void didDisconnectWithUser(std::shared_ptr<GoogleUser>, std::optional<platform::Error>) override { }

    std::vector<std::pair<std::shared_ptr<GoogleUser>, std::optional<platform::Error>>> reports;
};

}  // namespace

TEST(GoogleSignInTest, KeepsItsConfigurationAndHoldsDelegatesWeakly)
{
    GoogleSignIn client;
    auto delegate = std::make_shared<RecordingDelegate>();
    client.setClientID(ClientId);
    client.setClientSecret(ClientSecret);
    client.setDelegate(delegate);
    client.setScopes({ GoogleSignIn::DriveScope });

    EXPECT_TRUE(client.isConfigured());
    EXPECT_EQ(client.delegate(), delegate);
    EXPECT_EQ(client.scopes(), std::vector<std::string> { "https://www.googleapis.com/auth/drive" });
    delegate.reset();
    EXPECT_EQ(client.delegate(), nullptr);

    // A Desktop app client signs in only with its secret too.
    client.setClientSecret("");
    EXPECT_FALSE(client.isConfigured());
    client.setClientSecret(ClientSecret);
    client.setClientID("000000000000-00000000000000000000000000000000.apps.googleusercontent.com");
    EXPECT_FALSE(client.isConfigured());
}

TEST(GoogleSignInTest, ClaimsNoUrlWhileNoSignInIsRunning)
{
    GoogleSignIn client;
    client.setClientID(ClientId);
    client.setClientSecret(ClientSecret);
    for (const char* text : { "com.googleusercontent.apps.123456789012-abcdefghijklmnopqrstuvwxyz012345:/oauth2redirect?code=c",
             "http://127.0.0.1:5555/?code=c&state=s", "file:///tmp/report.docx" }) {
        EXPECT_FALSE(client.handleURL(*platform::Url::parse(text), "", "")) << text;
    }
    EXPECT_FALSE(client.hasAuthInKeychain());
}

TEST(GoogleSignInTest, SignInsEndInTheDelegateWithAnErrorAfterTheCallReturns)
{
    struct Case {
        std::string clientId;
        bool silent;
        long code;
    } cases[] = {
        { "", false, GoogleSignIn::NotConfigured },
        { "", true, GoogleSignIn::NotConfigured },
        { ClientId, true, GoogleSignIn::HasNoAuthInKeychain },
    };
    for (const auto& c : cases) {
        GoogleSignIn client;
        auto delegate = std::make_shared<RecordingDelegate>();
        client.setClientID(c.clientId);
        client.setClientSecret(ClientSecret);
        client.setDelegate(delegate);
        c.silent ? client.signInSilently() : client.signIn();
        EXPECT_TRUE(delegate->reports.empty());
        platform::MainQueue::main().runUntilIdle();

        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_EQ(delegate->reports[0].first, nullptr);
        ASSERT_TRUE(delegate->reports[0].second);
        EXPECT_EQ(delegate->reports[0].second->domain(), GoogleSignIn::ErrorDomain);
        EXPECT_EQ(delegate->reports[0].second->code(), c.code);
        EXPECT_FALSE(delegate->reports[0].second->localizedDescription().empty());
    }
}

TEST(GoogleSignInTest, ADelegateGoneBeforeTheReportIsNotCalled)
{
    GoogleSignIn client;
    auto delegate = std::make_shared<RecordingDelegate>();
    client.setDelegate(delegate);
    client.signIn();
    std::weak_ptr<RecordingDelegate> watch = delegate;
    delegate.reset();
    EXPECT_TRUE(watch.expired());
    platform::MainQueue::main().runUntilIdle();
}

TEST(GoogleSignInTest, KeptTokensSignInSilentlyWithAnAuthorizerThatGivesThem)
{
    GoogleSignIn client;
    auto delegate = std::make_shared<RecordingDelegate>();
    client.setClientID(ClientId);
    client.setClientSecret(ClientSecret);
    client.setDelegate(delegate);
    services::auth::OAuthTokens tokens;
    tokens.accessToken = "kept-token";
    tokens.refreshToken = "refresh";
    tokens.tokenType = "Bearer";
    services::auth::SecretStore::shared().store(GoogleSignIn::SecretService, "default", tokens.serialized());

    ASSERT_TRUE(client.hasAuthInKeychain());
    client.signInSilently();
    platform::MainQueue::main().runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u);
    ASSERT_TRUE(delegate->reports[0].first);
    EXPECT_FALSE(delegate->reports[0].second);
    EXPECT_EQ(client.currentUser(), delegate->reports[0].first);

    std::optional<std::string> token;
    delegate->reports[0].first->authorizer()->accessToken(
        [&](std::optional<std::string> accessToken, std::optional<platform::Error>) { token = accessToken; });
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(token, "kept-token");

    // Signing out forgets the kept sign-in too.
    client.signOut();
    EXPECT_FALSE(client.currentUser());
    EXPECT_FALSE(client.hasAuthInKeychain());
}

namespace {

// Points the shared settings at the fake token endpoint for one test, keeping
// the test program's own redirect ports, and puts them back afterwards.
class GoogleSettings {
public:
    explicit GoogleSettings(const std::string& tokenUrl)
    {
        std::ifstream in(services::ServiceSettings::userPath());
        saved_ = nlohmann::json::parse(in, nullptr, false);
        nlohmann::json changed = saved_.is_object() ? saved_ : nlohmann::json::object();
        changed["google"]["tokenUrl"] = tokenUrl;
        changed["google"]["authorizeUrl"] = "http://127.0.0.1:9/o/oauth2/v2/auth";
        std::ofstream(services::ServiceSettings::userPath()) << changed.dump();
        services::ServiceSettings::reloadShared();
    }
    ~GoogleSettings()
    {
        std::ofstream(services::ServiceSettings::userPath()) << saved_.dump();
        services::ServiceSettings::reloadShared();
    }

private:
    nlohmann::json saved_;
};

}  // namespace

TEST(GoogleSignInTest, SignsInOnTheFixedRedirectWithTheClientSecretAndARefusedRefreshSignsOut)
{
    using orvanta::test::FakeGoogleTokenEndpoint;
    FakeGoogleTokenEndpoint google;
    GoogleSettings settings(google.url());
    auto opener = std::make_shared<ui::RecordingUrlOpener>();
    ui::Application::shared().setUrlOpener(opener);
    GoogleSignIn client;
    auto delegate = std::make_shared<RecordingDelegate>();
    client.setClientID(FakeGoogleTokenEndpoint::ClientId);
    client.setClientSecret(FakeGoogleTokenEndpoint::ClientSecret);
    client.setDelegate(delegate);
    client.setScopes({ GoogleSignIn::DriveScope });

    // A second request while the first runs: the first ends without a report.
    client.signIn();
    client.signIn();
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(delegate->reports.empty());
    ASSERT_EQ(opener->openedUrls().size(), 2u);
    const auto& page = opener->openedUrls().back();
    const auto redirect = page.queryValue("redirect_uri").value_or("");
    const int port = services::ServiceSettings::shared().redirectPort(services::ServiceSettings::GoogleRedirectPort);
    EXPECT_EQ(redirect, "http://127.0.0.1:" + std::to_string(port) + "/oauth2/callback");
    EXPECT_EQ(opener->openedUrls().front().queryValue("redirect_uri"), redirect) << "the same address every time";

    const auto code = google.grant(page.queryValue("code_challenge").value_or(""), redirect);
    ASSERT_TRUE(client.handleURL(*platform::Url::parse(redirect + "?state=" + page.queryValue("state").value_or("")
                                     + "&code=" + code + "&scope=https://www.googleapis.com/auth/drive"),
        "", ""));
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return !delegate->reports.empty(); }, 10));
    platform::MainQueue::main().runUntilIdle();
    ASSERT_EQ(delegate->reports.size(), 1u) << "the sign-in still wanted is reported once";
    ASSERT_TRUE(delegate->reports[0].first);
    auto exchange = google.server.lastRequest("/token");
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->param("client_secret"), FakeGoogleTokenEndpoint::ClientSecret);

    // Refreshes carry the secret too.
    auto authorizer = delegate->reports[0].first->authorizer();
    auto token = [&] {
        std::optional<std::string> given;
        std::optional<platform::Error> refusal;
        bool done = false;
        authorizer->accessToken([&](std::optional<std::string> accessToken, std::optional<platform::Error> error) {
            given = accessToken;
            refusal = error;
            done = true;
        });
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, 10));
        return std::make_pair(given, refusal);
    };
    authorizer->invalidateAccessToken();
    EXPECT_EQ(token().first, "ya29.refreshed");
    EXPECT_EQ(google.server.lastRequest("/token")->param("grant_type"), "refresh_token");
    EXPECT_EQ(google.server.lastRequest("/token")->param("client_secret"), FakeGoogleTokenEndpoint::ClientSecret);

    // Google refuses the refresh token: the sign-in is over, and a Drive
    // service using it can no longer authorize, so its next use asks again.
    auto service = std::make_shared<services::google::DriveService>(
        services::google::GoogleDriveEndpoints { "http://127.0.0.1:9/drive/v3", "http://127.0.0.1:9/upload" },
        services::http::HttpClient::shared());
    service->setAuthorizer(authorizer);
    google.revokeRefreshTokens();
    authorizer->invalidateAccessToken();
    std::optional<platform::Error> listError;
    bool listed = false;
    service->listFiles("q", "files(id)", [&](auto, std::optional<platform::Error> error) {
        listError = error;
        listed = true;
    });
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return listed; }, 10));
    ASSERT_TRUE(listError);
    EXPECT_TRUE(services::auth::OAuthError::is(*listError, services::auth::OAuthError::InvalidGrant));
    EXPECT_FALSE(service->canAuthorize());
    EXPECT_FALSE(client.hasAuthInKeychain());
    ui::Application::shared().setUrlOpener(std::make_shared<ui::RecordingUrlOpener>());
}
