#include "platform/base/SettingsFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using platform::SettingsFile;
using Follow = SettingsFile::FollowLinks;

// Only a regular file within the bound is read; whatever else sits at the
// name is refused at once with its reason, never waited on nor read whole.
TEST(SettingsFileTest, ReadsOnlyARegularFileWithinItsBound)
{
    orvanta::test::TemporaryFolder folder;
    std::ofstream(folder.file("good.json")) << "{\"a\": 1}";
    std::ofstream(folder.file("large.json")) << std::string(33, ' ');
    ASSERT_EQ(mkfifo(folder.file("pipe.json").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("folder.json"));
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.json"));
    std::filesystem::create_symlink(folder.file("good.json"), folder.file("link.json"));

    struct Case {
        const char* name;
        Follow follow;
        std::optional<std::string> text;
        const char* problem;
    } cases[] = {
        { "good.json", Follow::No, "{\"a\": 1}", "" },
        { "large.json", Follow::Yes, std::nullopt, "larger than 32" },
        { "pipe.json", Follow::Yes, std::nullopt, "not a regular file" },
        { "folder.json", Follow::Yes, std::nullopt, "folder" },
        { "zero.json", Follow::Yes, std::nullopt, "not a regular file" },
        { "link.json", Follow::Yes, "{\"a\": 1}", "" },
        { "link.json", Follow::No, std::nullopt, "link" },
    };
    for (const auto& c : cases) {
        auto contents = SettingsFile::read(folder.file(c.name), 32, c.follow);
        EXPECT_EQ(contents.text, c.text) << c.name;
        EXPECT_FALSE(contents.missing) << c.name;
        EXPECT_NE(contents.problem.find(c.problem), std::string::npos) << c.name << ": " << contents.problem;
        EXPECT_EQ(contents.problem.empty(), std::string(c.problem).empty()) << c.name;
    }
    auto missing = SettingsFile::read(folder.file("none.json"), 32);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.problem, "");
}
