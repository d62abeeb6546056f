#include "platform/base/UserDefaults.h"

#include "EnvironmentOverride.h"
#include "platform/base/Directories.h"
#include "platform/base/MainQueue.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

using orvanta::test::EnvironmentOverride;
using orvanta::test::TemporaryFolder;
using platform::UserDefaults;

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override { defaults.resetForTesting(); }
    void TearDown() override { defaults.resetForTesting(); }

    TemporaryFolder home;
    EnvironmentOverride root { "ORVANTA_HOME", home.path().c_str() };
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesSurviveSynchronizeAndReload)
{
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 0);
    EXPECT_EQ(defaults.stringForKey("email"), std::nullopt);
    EXPECT_EQ(defaults.objectForKey("list"), std::nullopt);

    defaults.setInteger(5, "VEXOSortOrderKey");
    defaults.setString("  someone@example.org ", "email");
    defaults.setObject(nlohmann::json { 1, "two" }, "list");
    defaults.setString("gone", "removed");
    defaults.removeObjectForKey("removed");
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 5);
    // A value of another type reads as absent.
    EXPECT_EQ(defaults.integerForKey("email"), 0);
    EXPECT_EQ(defaults.stringForKey("VEXOSortOrderKey"), std::nullopt);

    // The changes reach the disk on the main queue's next turn.
    EXPECT_FALSE(std::filesystem::exists(defaults.filePath()));
    platform::MainQueue::main().runUntilIdle();
    defaults.resetForTesting();
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 5);
    EXPECT_EQ(defaults.stringForKey("removed"), std::nullopt);

    defaults.setInteger(5, "VEXOSortOrderKey");
    defaults.setString("  someone@example.org ", "email");
    defaults.setObject(nlohmann::json { 1, "two" }, "list");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.filePath(), platform::Directories::configuration() + "/defaults.json");

    defaults.resetForTesting();
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 5);
    EXPECT_EQ(defaults.stringForKey("email"), "  someone@example.org ");
    EXPECT_EQ(defaults.objectForKey("list"), (nlohmann::json { 1, "two" }));
    EXPECT_EQ(defaults.stringForKey("removed"), std::nullopt);

    defaults.setObject(nullptr, "list");
    defaults.removeObjectForKey("email");
    ASSERT_TRUE(defaults.synchronize());
    defaults.resetForTesting();
    EXPECT_EQ(defaults.stringForKey("email"), std::nullopt);
    EXPECT_EQ(defaults.objectForKey("list"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 5);
}

// The files set aside beside the settings file, by their content.
std::multiset<std::string> setAside(const std::string& settingsFile)
{
    std::multiset<std::string> contents;
    auto folder = std::filesystem::path(settingsFile).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("defaults.json.unread-"))
            continue;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            contents.insert(std::string(std::istreambuf_iterator<char>(in), {}));
        } else {
            contents.insert(entry.is_fifo() ? "<pipe>" : "<other>");
        }
    }
    return contents;
}

// A file that is not a JSON object, or not a file at all, reads as empty and
// is kept aside, so the first write does not silently replace it. Values of
// the wrong kind in a good file read as absent and leave it in place.
TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndIsKeptAside)
{
    for (const char* content : { "{\"VEXOSortOrderKey\": 3", "[1,2]", "", "{\"VEXOSortOrderKey\": 1e30}",
             "{\"VEXOSortOrderKey\": 18446744073709551615}" }) {
        std::ofstream(defaults.filePath()) << content;
        defaults.resetForTesting();
        EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 0) << content;
    }
    EXPECT_EQ(setAside(defaults.filePath()), (std::multiset<std::string> { "{\"VEXOSortOrderKey\": 3", "[1,2]", "" }));
    std::filesystem::remove(defaults.filePath());
    ASSERT_EQ(mkfifo(defaults.filePath().c_str(), 0600), 0);
    defaults.resetForTesting();
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 0) << "a pipe is not waited on";
    EXPECT_EQ(setAside(defaults.filePath()).count("<pipe>"), 1u);
    defaults.setInteger(2, "VEXOSortOrderKey");
    EXPECT_TRUE(defaults.synchronize());
    defaults.resetForTesting();
    EXPECT_EQ(defaults.integerForKey("VEXOSortOrderKey"), 2);
}
