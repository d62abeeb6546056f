#include "services/google/GoogleSignIn.h"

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
