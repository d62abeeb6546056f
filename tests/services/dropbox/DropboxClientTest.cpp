/*
 * Tests for DropboxClient: it accepts only its own redirect scheme once set up, ignores redirects
 * while no sign-in is running, and runs whole sign-ins against a fake service. The fixture builds
 * the client on the fake's endpoints, an HTTP client and a secret store. It installs a
 * RedirectRecorder as the application delegate, so every URL the application opens goes to
 * handleRedirectURL first and each result is kept. A test calls startSignIn to get the
 * authorization page, then comeBack to act as the browser returning, then waitForResult to pump
 * the main queue until the client reports.
 */
#include "services/dropbox/DropboxClient.h"

#include "FakeDropboxService.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "services/auth/SecretStore.h"
#include "services/http/HttpClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using services::dropbox::DropboxClient;

namespace {

// Parse failures count as non-fatal test failures naming the text, and a default Url is returned
// so the test keeps running.
platform::Url url(const std::string& text)
{
    auto parsed = platform::Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(platform::Url());
}

}  // namespace

TEST(DropboxClientTest, RecognisesOnlyItsOwnRedirectSchemeOnceConfigured)
{
    DropboxClient client;
    // The redirect scheme is "db-" followed by the app key, so a client without a key must reject
    // it.
    auto redirect = url("db-abcdefghij12345://1/connect?state=x");
    EXPECT_FALSE(client.isSignInRedirect(redirect));
    EXPECT_FALSE(client.isSetUp());

    client.setupWithAppKey("abcdefghij12345");
    EXPECT_TRUE(client.isConfigured());
    EXPECT_EQ(client.appKey(), "abcdefghij12345");
    EXPECT_TRUE(client.isSignInRedirect(redirect));
    // The scheme compares without regard to case, so "DB-" matches too.
    EXPECT_TRUE(client.isSignInRedirect(url("DB-abcdefghij12345://1/cancel")));
    EXPECT_FALSE(client.isSignInRedirect(url("db-zzzzzzzzzz12345://1/connect")));
    // Only the scheme is checked, so a file URL that merely contains the scheme text in its path
    // is rejected.
    EXPECT_FALSE(client.isSignInRedirect(url("file:///home/u/Documents/Inbox/db-abcdefghij12345.docx")));

    DropboxClient placeholder;
    placeholder.setupWithAppKey(std::string(15, '0'));
    EXPECT_TRUE(placeholder.isSetUp());
    EXPECT_FALSE(placeholder.isConfigured());
    EXPECT_FALSE(placeholder.isSignInRedirect(url("db-000000000000000://1/connect")));
}

// With no sign-in ever started, no URL completes one, its own redirect included.
TEST(DropboxClientTest, HandlesNoRedirectWhileNoSignInIsRunning)
{
    DropboxClient client;
    client.setupWithAppKey("abcdefghij12345");
    // The client's own connect and cancel redirects are included next to unrelated file and
    // other-provider URLs.
    for (const char* text : { "db-abcdefghij12345://1/connect?oauth_token=t", "db-abcdefghij12345://1/cancel",
             "file:///tmp/report.docx", "com.googleusercontent.apps.1:/oauth2redirect" }) {
        EXPECT_FALSE(client.handleRedirectURL(url(text))) << text;
    }
    client.unlink();
    EXPECT_FALSE(client.isLinked());
}

namespace {

using orvanta::test::FakeDropboxService;

// Passes incoming URLs to the client first, as the application delegate does,
// and keeps what the client made of them.
class RedirectRecorder : public ui::ApplicationDelegate {
public:
    explicit RedirectRecorder(DropboxClient& client)
        : client_(client)
    {
    }
    // Every URL lands in urls, but only those the client claimed add to results, and the return
    // value says whether it claimed one.
    bool openURL(ui::Application&, const platform::Url& url, const ui::OpenUrlOptions&) override
    {
        urls.push_back(url);
        auto result = client_.handleRedirectURL(url);
        if (result)
            results.push_back(*result);
        return result.has_value();
    }

    std::vector<platform::Url> urls;
    std::vector<services::dropbox::AuthResult> results;

private:
    DropboxClient& client_;
};

class DropboxSignInTest : public testing::Test {
protected:
    // Members are built in declaration order, so fake, http and store exist before dropbox uses
    // them, and recorder comes after the client it refers to.
    DropboxSignInTest()
        : store(nullptr)
        , dropbox(fake.endpoints(), http, store)
        , recorder(std::make_shared<RedirectRecorder>(dropbox))
    {
        dropbox.setupWithAppKey(FakeDropboxService::AppKey);
        // Resetting the shared application first keeps a delegate or state left by an earlier test
        // from seeing this test's URLs.
        ui::Application::shared().reset();
        ui::Application::shared().setDelegate(recorder);
    }
    // Resetting here drops the delegate, which holds a reference to this fixture's client, before
    // that client is destroyed.
    ~DropboxSignInTest() override { ui::Application::shared().reset(); }

    // Starts a sign-in and returns the authorization page it opened.
    platform::Url startSignIn()
    {
        std::optional<platform::Url> opened;
        // The opener captures the page instead of showing it, and returning true reports it as
        // opened.
        dropbox.authorizeFromController(ui::Application::shared(), nullptr, [&](const platform::Url& page) {
            opened = page;
            return true;
        });
        EXPECT_TRUE(opened);
        return opened.value_or(platform::Url());
    }

    // What the browser does when the service sends it back.
    void comeBack(const platform::Url& page, const std::string& query)
    {
        bool done = false;
        // The query goes after '?' on the page's redirect_uri, so a page with no redirect_uri
        // yields just "?" plus the query.
        auto target = page.queryValue("redirect_uri").value_or("") + "?" + query;
        http.send(services::http::HttpRequest::get(target), [&](services::http::HttpResponse) { done = true; });
        // This pumps the main queue until the response callback runs, with a limit of 10, and a
        // failed ASSERT here only leaves this helper.
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return done; }, 10));
    }

    bool waitForResult()
    {
        return platform::MainQueue::main().runUntil([&] { return !recorder->results.empty(); }, 10);
    }

    FakeDropboxService fake;
    services::http::HttpClient http;
    services::auth::SecretStore store;
    DropboxClient dropbox;
    std::shared_ptr<RedirectRecorder> recorder;
};

TEST_F(DropboxSignInTest, ASignInLinksTheAccountAndComesBackAsTheClientsOwnRedirect)
{
    EXPECT_FALSE(dropbox.isLinked());
    auto page = startSignIn();
    EXPECT_EQ(page.path(), "/oauth2/authorize");
    EXPECT_EQ(page.queryValue("client_id"), FakeDropboxService::AppKey);
    EXPECT_EQ(page.queryValue("code_challenge_method"), "S256");
    EXPECT_EQ(page.queryValue("token_access_type"), "offline");
    // The service sends the browser back to a local loopback listener, and the client turns that
    // into its db- scheme URL, as checked below.
    EXPECT_TRUE(page.queryValue("redirect_uri").value_or("").starts_with("http://127.0.0.1:"));

    // The page's state is echoed back so the client matches the redirect to this sign-in.
    comeBack(page, "code=good-code&state=" + page.queryValue("state").value_or(""));
    ASSERT_TRUE(waitForResult());
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_TRUE(recorder->results[0].isSuccess());
    EXPECT_EQ(recorder->urls.back().scheme(), std::string("db-") + FakeDropboxService::AppKey);

    auto token = fake.server.lastRequest("/oauth2/token");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->param("client_secret"), "") << "no secret is sent by an installed application";
    // The code_verifier belongs to the S256 challenge method requested on the page.
    EXPECT_FALSE(token->param("code_verifier").empty());
    EXPECT_TRUE(dropbox.isLinked());
    EXPECT_TRUE(dropbox.authorizedClient());
    EXPECT_TRUE(store.load(DropboxClient::SecretService, "default"));

    // The same redirect handed in again is not a sign-in any more.
    EXPECT_FALSE(dropbox.handleRedirectURL(recorder->urls.back()));

    dropbox.unlinkAndResetClients();
    EXPECT_FALSE(dropbox.isLinked());
    EXPECT_FALSE(store.load(DropboxClient::SecretService, "default"));
}

TEST_F(DropboxSignInTest, RefusedAndFailedSignInsComeBackUnsuccessful)
{
    auto page = startSignIn();
    comeBack(page, "error=access_denied&state=" + page.queryValue("state").value_or(""));
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(recorder->results[0].isCancel());
    EXPECT_FALSE(dropbox.isLinked());

    // Clearing the results lets index 0 refer to the second attempt.
    recorder->results.clear();
    page = startSignIn();
    // A code the token exchange does not accept comes back as an error rather than a cancel.
    comeBack(page, "code=bad-code&state=" + page.queryValue("state").value_or(""));
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(recorder->results[0].isError());
    EXPECT_FALSE(dropbox.isLinked());
}

TEST_F(DropboxSignInTest, AReplacedSignInAndForgedRedirectsReportNothing)
{
    startSignIn();
    auto second = startSignIn();
    // Pumping until idle gives the replaced first sign-in a chance to report, and it must not.
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(recorder->urls.empty()) << "the replaced sign-in stays silent";

    // A redirect with the right scheme but a wrong state is refused without ending the running
    // sign-in, which still succeeds below.
    EXPECT_FALSE(dropbox.handleRedirectURL(url(std::string("db-") + FakeDropboxService::AppKey + "://1/connect?state=x")));
    comeBack(second, "code=good-code&state=" + second.queryValue("state").value_or(""));
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(recorder->results.size(), 1u);
    EXPECT_TRUE(recorder->results[0].isSuccess());
}

}  // namespace
