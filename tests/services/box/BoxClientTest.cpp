#include "services/box/BoxClient.h"

#include <gtest/gtest.h>

using services::box::BoxClient;

TEST(BoxClientTest, IsConfiguredOnlyWithAnIdentifierAndSecretOfTheirForms)
{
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
        EXPECT_EQ(client.clientId(), c.id);
        EXPECT_EQ(client.clientSecret(), c.secret);
    }
}
