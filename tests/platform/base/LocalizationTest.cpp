#include "platform/base/Localization.h"

#include "EnvironmentOverride.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using orvanta::test::EnvironmentOverride;
using orvanta::test::TemporaryFolder;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(LocalizationTest, TranslatesFromTheUsersTableAndFallsBackToTheKey)
{
    TemporaryFolder resources;
    EnvironmentOverride set("ORVANTA_RESOURCES", resources.path().c_str());
    EnvironmentOverride all("LC_ALL", nullptr);
    EnvironmentOverride messages("LC_MESSAGES", nullptr);
    platform::resetLocalizationCache();

    {
        EnvironmentOverride lang("LANG", "de_AT.UTF-8");
        EXPECT_EQ(platform::localized("Storage"), "Storage");  // no table at all
    }
    writeFile(resources.file("strings/de.json"), R"({"Storage": "Speicher", "Count": 3})");
    writeFile(resources.file("strings/fr_FR.json"), R"({"Storage": "Stockage")");  // damaged
    platform::resetLocalizationCache();
    {
        EnvironmentOverride lang("LANG", "de_AT.UTF-8");
        EXPECT_EQ(platform::localized("Storage"), "Speicher");
        EXPECT_EQ(platform::localized("Cancel"), "Cancel");
        EXPECT_EQ(platform::localized("Count"), "Count");
    }
    for (const char* language : { "fr_FR.UTF-8", "C", "POSIX", "" }) {
        EnvironmentOverride lang("LANG", language);
        EXPECT_EQ(platform::localized("Storage"), "Storage") << language;
    }
    {
        EnvironmentOverride lang("LANG", "en_US.UTF-8");
        EnvironmentOverride messagesDe("LC_MESSAGES", "de");
        EXPECT_EQ(platform::localized("Storage"), "Speicher");
    }
    platform::resetLocalizationCache();
}
