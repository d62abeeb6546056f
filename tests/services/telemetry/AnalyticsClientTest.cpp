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

// However many events come, memory keeps the latest few and the files on
// disk stay within their bound: the full file is set aside once, whole lines
// only, and the newest event is in the current file.
TEST(AnalyticsClientTest, EventsInMemoryAndOnDiskAreBounded)
{
    auto& client = AnalyticsClient::shared();
    client.clearEvents();
    std::remove(client.logFilePath().c_str());
    std::remove((client.logFilePath() + ".1").c_str());

    const std::string bulk(200, 'x');
    const std::size_t count = AnalyticsClient::MaximumFileBytes / 100 * 3;
    for (std::size_t i = 0; i < count; ++i)
        client.logCustomEvent("Open document", { { "n", std::to_string(i) }, { "pad", bulk } });

    auto events = client.events();
    ASSERT_EQ(events.size(), AnalyticsClient::MaximumEvents);
    EXPECT_EQ(events.back().attributes.at("n"), std::to_string(count - 1));
    for (const auto& path : { client.logFilePath(), client.logFilePath() + ".1" }) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_GT(text.size(), 0u) << path;
        EXPECT_LE(text.size(), AnalyticsClient::MaximumFileBytes) << path;
        EXPECT_EQ(text.back(), '\n') << path;
        EXPECT_TRUE(nlohmann::json::parse(text.substr(0, text.find('\n')), nullptr, false).is_object()) << path;
    }
    std::ifstream current(client.logFilePath());
    std::string line, last;
    while (std::getline(current, line))
        last = line;
    EXPECT_EQ(nlohmann::json::parse(last)["attributes"]["n"], std::to_string(count - 1));
}
