#include "services/helpdesk/HelpDeskRequestStore.h"

#include "platform/base/FileManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

using services::helpdesk::HelpDeskRequest;
using services::helpdesk::HelpDeskRequestStore;

namespace {

class HelpDeskRequestStoreTest : public testing::Test {
protected:
    void SetUp() override { platform::FileManager::defaultManager().removeItemAtPath(HelpDeskRequestStore::folder()); }

    static HelpDeskRequest request(double createdAt, std::string description)
    {
        HelpDeskRequest r;
        r.createdAt = createdAt;
        r.email = "someone@example.com";
        r.description = description;
        r.comment = description + "\n\nfooter";
        return r;
    }
};

}  // namespace

TEST_F(HelpDeskRequestStoreTest, KeepsEachRequestAsAJsonFileAndReadsThemBackNewestFirst)
{
    EXPECT_TRUE(HelpDeskRequestStore::requests().empty()) << "no folder yet";

    auto older = request(1000, "older");
    auto newer = request(2000, "newer");
    newer.name = "Someone";
    newer.helpDeskConfigured = true;
    ASSERT_TRUE(HelpDeskRequestStore::save(older));
    ASSERT_TRUE(HelpDeskRequestStore::save(newer));
    EXPECT_FALSE(older.id.empty());
    EXPECT_NE(older.id, newer.id);

    std::ifstream file(HelpDeskRequestStore::folder() + "/" + newer.id + ".json");
    auto json = nlohmann::json::parse(file);
    EXPECT_EQ(json["comment"], "newer\n\nfooter");
    EXPECT_EQ(json["sent"], false) << "nothing leaves this computer";

    auto all = HelpDeskRequestStore::requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].description, "newer");
    EXPECT_EQ(all[0].name, "Someone");
    EXPECT_EQ(all[0].email, "someone@example.com");
    EXPECT_EQ(all[0].comment, "newer\n\nfooter");
    EXPECT_TRUE(all[0].helpDeskConfigured);
    EXPECT_EQ(all[1].description, "older");
    EXPECT_FALSE(all[1].name);
    EXPECT_FALSE(all[1].helpDeskConfigured);
}

TEST_F(HelpDeskRequestStoreTest, RequestsMadeInTheSameMillisecondGetTheirOwnFiles)
{
    auto first = request(1234.5, "first");
    auto second = request(1234.5, "second");
    ASSERT_TRUE(HelpDeskRequestStore::save(first));
    ASSERT_TRUE(HelpDeskRequestStore::save(second));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(HelpDeskRequestStore::requests().size(), 2u);
}

TEST_F(HelpDeskRequestStoreTest, SkipsFilesThatAreNotRequests)
{
    auto kept = request(1000, "kept");
    ASSERT_TRUE(HelpDeskRequestStore::save(kept));
    auto& files = platform::FileManager::defaultManager();
    auto dir = HelpDeskRequestStore::folder();
    files.createFileAtPath(dir + "/broken.json", std::string("{ not json"));
    files.createFileAtPath(dir + "/array.json", std::string("[1, 2]"));
    files.createFileAtPath(dir + "/notes.txt", std::string(R"({"id": "x"})"));
    auto all = HelpDeskRequestStore::requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].description, "kept");
}
