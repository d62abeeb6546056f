#include "platform/base/Directories.h"

#include "EnvironmentOverride.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using orvanta::test::EnvironmentOverride;
using orvanta::test::TemporaryFolder;
using platform::Directories;

TEST(DirectoriesTest, EverythingLivesUnderOrvantaHome)
{
    TemporaryFolder root;
    EnvironmentOverride home("ORVANTA_HOME", root.path().c_str());
    EXPECT_EQ(Directories::documents(), root.file("Documents"));
    EXPECT_EQ(Directories::applicationSupport(), root.file("Library/Application Support"));
    EXPECT_EQ(Directories::caches(), root.file("Library/Caches"));
    EXPECT_EQ(Directories::configuration(), root.file("Config"));
    EXPECT_EQ(Directories::temporary(), root.file("tmp"));
    for (const char* name : { "Documents", "Library/Application Support", "Library/Caches", "Config", "tmp" })
        EXPECT_TRUE(std::filesystem::is_directory(root.file(name))) << name;
}

TEST(DirectoriesTest, XdgLocationsWithoutOrvantaHome)
{
    TemporaryFolder root;
    EnvironmentOverride noRoot("ORVANTA_HOME", nullptr);
    EnvironmentOverride home("HOME", root.path().c_str());
    EnvironmentOverride data("XDG_DATA_HOME", root.file("data").c_str());
    EnvironmentOverride cache("XDG_CACHE_HOME", nullptr);
    EnvironmentOverride config("XDG_CONFIG_HOME", "relative/ignored");
    EnvironmentOverride documents("XDG_DOCUMENTS_DIR", nullptr);
    EnvironmentOverride tmp("TMPDIR", root.file("t").c_str());

    EXPECT_EQ(Directories::applicationSupport(), root.file("data/orvanta"));
    EXPECT_EQ(Directories::caches(), root.file(".cache/orvanta"));
    EXPECT_EQ(Directories::configuration(), root.file(".config/orvanta"));
    EXPECT_EQ(Directories::documents(), root.file("Documents"));
    std::filesystem::create_directory(root.file("t"));
    EXPECT_EQ(Directories::temporary(), root.file("t/orvanta-" + std::to_string(getuid())));
    EXPECT_TRUE(std::filesystem::is_directory(Directories::temporary()));

    // The documents folder the desktop names in user-dirs.dirs wins over ~/Documents.
    std::ofstream(root.file(".config/user-dirs.dirs")) << "# written by xdg-user-dirs-update\n"
                                                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(Directories::documents(), root.file("Dokumente"));
    EnvironmentOverride explicitDocuments("XDG_DOCUMENTS_DIR", root.file("Papers").c_str());
    EXPECT_EQ(Directories::documents(), root.file("Papers"));
}
