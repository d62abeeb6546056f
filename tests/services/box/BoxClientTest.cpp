/*
 * Tests BoxClient's check of its credentials and its browser sign-in against FakeBoxService.
 * BoxSignInTest connects a client to the fake's endpoints through an HttpClient and a SecretStore
 * built with a null backend pointer, and captures the authorization page through the open-URL
 * hook. It plays the browser by sending the redirect to the page's redirect_uri. authenticate
 * waits on the main queue until the completion runs, checking that it runs once and not before the
 * call returns.
 */
#include "services/box/BoxClient.h"

#include "FakeBoxService.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "services/auth/SecretStore.h"
#include "services/http/HttpClient.h"

#include <gtest/gtest.h>

#include <functional>

using services::box::BoxClient;

TEST(BoxClientTest, IsConfiguredOnlyWithAnIdentifierAndSecretOfTheirForms)
{
    // Both are 32 characters long, and the secret mixes in capitals, which an identifier must not
    // have.
    const std::string id = "abcdefghijklmnopqrstuvwxyz012345";
    const std::string secret = "ABCDEFGHIJKLMNOPqrstuvwxyz012345";
    struct Case {
        std::string id, secret;
        bool configured;
    } cases[] = {
        { id, secret, true },
        { std::string(32, '0'), std::string(32, '0'), false },
        { id, std::string(32, '0'), false },
        { secret, secret, false },  // an identifier has no capitals
        { id, secret.substr(1), false },
        { "", "", false },
    };
    for (const auto& c : cases) {
        BoxClient client;
        client.setClientIdAndSecret(c.id, c.secret);
        EXPECT_EQ(client.isConfigured(), c.configured) << c.id << " / " << c.secret;
        // Whatever the check decides, the client keeps the values exactly as given.
        EXPECT_EQ(client.clientId(), c.id);
        EXPECT_EQ(client.clientSecret(), c.secret);
    }
}

namespace {

using orvanta::test::FakeBoxService;

class BoxSignInTest : public testing::Test {
protected:
    BoxSignInTest()
        : store(nullptr)
        , box(fake.endpoints(), http, store)
    {
        box.setClientIdAndSecret(FakeBoxService::ClientId, FakeBoxService::ClientSecret);
        box.setOpenUrl([this](const platform::Url& page) {
            opened = page;
            return true;
        });
    }

    std::optional<platform::Error> authenticate(const std::function<void()>& browser)
    {
        bool done = false;
        std::optional<platform::Error> error;
        box.authenticate([&](std::optional<platform::Error> e) {
            // Fails the test if the completion runs more than once.
            EXPECT_FALSE(done);
            done = true;
            error = std::move(e);
        });
        EXPECT_FALSE(done);
        // The browser step runs after authenticate returned, by which time a page has been opened.
        browser();
        EXPECT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, 10));
        return error;
    }

    // What the browser does when the service sends it back.
    void comeBack(const std::string& query)
    {
        ASSERT_TRUE(opened);
        bool done = false;
        // The redirect goes to the redirect_uri the opened page carries, with the query appended.
        auto target = opened->queryValue("redirect_uri").value_or("") + "?" + query;
        http.send(services::http::HttpRequest::get(target), [&](services::http::HttpResponse) { done = true; });
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, 10));
    }

    FakeBoxService fake;
    services::http::HttpClient http;
    services::auth::SecretStore store;
    BoxClient box;
    std::optional<platform::Url> opened;
};

TEST_F(BoxSignInTest, SignsInWithTheClientSecretAndReportsToItsCaller)
{
    EXPECT_FALSE(box.isSignedIn());
    auto error = authenticate([&] {
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->path(), "/authorize");
        EXPECT_EQ(opened->queryValue("client_id"), FakeBoxService::ClientId);
        comeBack("code=good-code&state=" + opened->queryValue("state").value_or(""));
    });
    EXPECT_FALSE(error);
    auto token = fake.server.lastRequest("/oauth2/token");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->param("client_secret"), FakeBoxService::ClientSecret);
    EXPECT_TRUE(box.isSignedIn());
    EXPECT_TRUE(box.authorizedClient());

    // Signed in, no page opens and the completion says so.
    opened.reset();
    // Already signed in, a second authenticate completes without error and without opening a page.
    EXPECT_FALSE(authenticate([] {}));
    EXPECT_FALSE(opened);

    box.logOutAll();
    EXPECT_FALSE(box.isSignedIn());
    // Logging out also removes the stored tokens.
    EXPECT_FALSE(store.load(BoxClient::SecretService, "default"));
}

TEST_F(BoxSignInTest, ARefusedOrImpossibleSignInReportsItsError)
{
    auto error = authenticate([&] { comeBack("error=access_denied&state=" + opened->queryValue("state").value_or("")); });
    EXPECT_TRUE(error);
    EXPECT_FALSE(box.isSignedIn());

    box.setClientIdAndSecret("", "");
    // With empty credentials, authenticate fails without any browser step.
    EXPECT_TRUE(authenticate([] {})) << "a client without credentials cannot sign in";
}

}  // namespace
