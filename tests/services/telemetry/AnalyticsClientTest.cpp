#include "services/telemetry/AnalyticsClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

using services::telemetry::AnalyticsClient;

TEST(AnalyticsClientTest, KeepsEventsAndAppendsThemAsJsonLines)
{
    auto& client = AnalyticsClient::shared();
    client.clearEvents();
    std::remove(client.logFilePath().c_str());

    client.logCustomEvent("Open document", { { "Document Type", "docx" }, { "Document Location", "file" } });
    client.logCustomEvent("Open document", { { "Document Type", "" }, { "Document Location", "open in" } });

    auto events = client.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].attributes.at("Document Location"), "open in");

    std::ifstream in(client.logFilePath());
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "Open document");
    EXPECT_EQ(lines[0]["attributes"]["Document Type"], "docx");
}
