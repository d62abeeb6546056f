#include "services/helpdesk/HelpDeskClient.h"
#include "services/helpdesk/RequestCreationConfig.h"

#include <gtest/gtest.h>

using services::helpdesk::AnonymousIdentity;
using services::helpdesk::HelpDeskClient;
using services::helpdesk::RequestCreationConfig;

namespace {
const std::string AppId = "0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string ClientId = "mobile_sdk_client_0123456789abcdef0123";
}  // namespace

TEST(HelpDeskClientTest, KeepsItsConfigurationAndSaysWhetherItIsUsable)
{
    struct Case {
        std::string appId, url, clientId;
        bool configured;
    } cases[] = {
        { AppId, "https://help.example.com", ClientId, true },
        { std::string(48, '0'), "https://help.example.com", ClientId, false },
        { AppId, "https://helpdesk.invalid", ClientId, false },
        { AppId, "https://help.example.com", "mobile_sdk_client_" + std::string(20, '0'), false },
        { AppId, "help.example.com", ClientId, false },
        { AppId.substr(1), "https://help.example.com", ClientId, false },
    };
    for (const auto& c : cases) {
        HelpDeskClient client;
        EXPECT_FALSE(client.isConfigured());
        client.initializeWithAppId(c.appId, c.url, c.clientId);
        EXPECT_TRUE(client.isInitialized());
        EXPECT_EQ(client.isConfigured(), c.configured) << c.appId << " " << c.url << " " << c.clientId;
        EXPECT_EQ(client.appId(), c.appId);
        EXPECT_EQ(client.url(), c.url);
        EXPECT_EQ(client.clientId(), c.clientId);
    }
}

TEST(HelpDeskClientTest, IdentityHasANameAndAnEmailEitherOfWhichMayBeMissing)
{
    HelpDeskClient client;
    EXPECT_EQ(client.userIdentity(), AnonymousIdentity {});
    client.setUserIdentity({ .name = "Someone", .email = "someone@example.com" });
    EXPECT_EQ(client.userIdentity().name, "Someone");
    EXPECT_EQ(client.userIdentity().email, "someone@example.com");
    client.setUserIdentity({});
    EXPECT_FALSE(client.userIdentity().name);
    EXPECT_FALSE(client.userIdentity().email);
}

TEST(HelpDeskClientTest, EachRequestConfigurationStartsFreshFromTheLatestConfigure)
{
    HelpDeskClient client;
    EXPECT_EQ(client.requestCreationConfig().additionalRequestInfo(), "");

    int runs = 0;
    client.configureRequests([&runs](const HelpDeskClient& account, RequestCreationConfig& config) {
        ++runs;
        EXPECT_EQ(account.url(), "https://help.example.com");
        config.setAdditionalRequestInfo(config.contentSeparator() + "first");
    });
    client.initializeWithAppId(AppId, "https://help.example.com", ClientId);
    auto config = client.requestCreationConfig();
    EXPECT_EQ(config.additionalRequestInfo(), std::string(RequestCreationConfig::DefaultContentSeparator) + "first");
    EXPECT_EQ(config.commentFor("It crashed."), "It crashed.\n\nfirst");
    client.requestCreationConfig();
    EXPECT_EQ(runs, 2);

    client.configureRequests([](const HelpDeskClient&, RequestCreationConfig& config) {
        config.setAdditionalRequestInfo("second");
    });
    EXPECT_EQ(client.requestCreationConfig().additionalRequestInfo(), "second");
}
