#include "services/dropbox/DropboxClient.h"

#include "platform/base/Url.h"

#include <gtest/gtest.h>

using services::dropbox::DropboxClient;

namespace {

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
    auto redirect = url("db-abcdefghij12345://1/connect?state=x");
    EXPECT_FALSE(client.isSignInRedirect(redirect));
    EXPECT_FALSE(client.isSetUp());

    client.setupWithAppKey("abcdefghij12345");
    EXPECT_TRUE(client.isConfigured());
    EXPECT_EQ(client.appKey(), "abcdefghij12345");
    EXPECT_TRUE(client.isSignInRedirect(redirect));
    EXPECT_TRUE(client.isSignInRedirect(url("DB-abcdefghij12345://1/cancel")));
    EXPECT_FALSE(client.isSignInRedirect(url("db-zzzzzzzzzz12345://1/connect")));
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
    for (const char* text : { "db-abcdefghij12345://1/connect?oauth_token=t", "db-abcdefghij12345://1/cancel",
             "file:///tmp/report.docx", "com.googleusercontent.apps.1:/oauth2redirect" }) {
        EXPECT_FALSE(client.handleRedirectURL(url(text))) << text;
    }
    client.unlink();
    EXPECT_FALSE(client.isLinked());
}
