#include "services/helpdesk/HelpDeskClient.h"

#include <gtest/gtest.h>

using services::helpdesk::HelpDeskClient;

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

TEST(HelpDeskClientTest, IdentityIsAnEmailOrAnonymous)
{
    HelpDeskClient client;
    EXPECT_FALSE(client.identity());
    client.setIdentity("someone@example.com");
    EXPECT_EQ(client.identity(), "someone@example.com");
    client.setIdentity(std::nullopt);
    EXPECT_FALSE(client.identity());
}
