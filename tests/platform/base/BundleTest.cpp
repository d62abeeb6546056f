#include "platform/base/Bundle.h"

#include "EnvironmentOverride.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using orvanta::test::EnvironmentOverride;
using orvanta::test::TemporaryFolder;
using platform::Bundle;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(BundleTest, InfoDictionaryComesFromTheBuild)
{
    auto& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleName"), "Orvanta");
    EXPECT_THAT(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("CFBundleVersion").empty());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("NoSuchKey"), "");
}

TEST(BundleTest, ResourcesFolderCanBeOverridden)
{
    TemporaryFolder resources;
    {
        EnvironmentOverride unset("ORVANTA_RESOURCES", nullptr);
        EXPECT_NE(Bundle::mainBundle().resourcePath(), resources.path());
    }
    EnvironmentOverride set("ORVANTA_RESOURCES", resources.path().c_str());
    EXPECT_EQ(Bundle::mainBundle().resourcePath(), resources.path());
}

TEST(BundleTest, FindsResourcesInTheFolderAndItsImmediateSubfolders)
{
    TemporaryFolder resources;
    EnvironmentOverride set("ORVANTA_RESOURCES", resources.path().c_str());
    writeFile(resources.file("top.docx"), "t");
    writeFile(resources.file("b/blank.xlsx"), "b");
    writeFile(resources.file("a/blank.xlsx"), "a");
    writeFile(resources.file("a/deeper/hidden.pptx"), "h");
    writeFile(resources.file("README"), "r");
    std::filesystem::create_directories(resources.file("folder.docx"));

    auto& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.pathForResource("top", "docx"), resources.file("top.docx"));
    EXPECT_EQ(bundle.pathForResource("blank", "xlsx"), resources.file("a/blank.xlsx"));
    EXPECT_EQ(bundle.pathForResource("README", ""), resources.file("README"));
    EXPECT_EQ(bundle.pathForResource("a/deeper/hidden", "pptx"), resources.file("a/deeper/hidden.pptx"));
    EXPECT_EQ(bundle.pathForResource("hidden", "pptx"), std::nullopt);
    EXPECT_EQ(bundle.pathForResource("folder", "docx"), std::nullopt);
    EXPECT_EQ(bundle.pathForResource("top", "xlsx"), std::nullopt);
    EXPECT_EQ(bundle.pathForResource("", ""), std::nullopt);

    auto url = bundle.urlForResource("top", "docx");
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, platform::Url::fileURLWithPath(resources.file("top.docx")));
    EXPECT_EQ(bundle.urlForResource("missing", "docx"), std::nullopt);
}
