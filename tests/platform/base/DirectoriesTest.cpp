#include "platform/base/Directories.h"

#include "EnvironmentOverride.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    EnvironmentOverride runtime("XDG_RUNTIME_DIR", nullptr);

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

TEST(DirectoriesTest, TheTemporaryFolderIsPrivateOrAFreshOneIsMade)
{
    namespace fs = std::filesystem;
    TemporaryFolder root;
    EnvironmentOverride noRoot("ORVANTA_HOME", nullptr);
    EnvironmentOverride runtime("XDG_RUNTIME_DIR", nullptr);
    std::string name = "orvanta-" + std::to_string(getuid());
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> prepare;
        bool kept;
    } cases[] = {
        { "missing", [](const std::string&) { return true; }, true },
        { "open to everyone",
            [](const std::string& path) {
                fs::create_directory(path);
                fs::permissions(path, fs::perms::all);
                return true;
            },
            false },
        { "a link to a private folder",
            [&](const std::string& path) {
                fs::create_directory(root.file("target"));
                fs::permissions(root.file("target"), fs::perms::owner_all);
                fs::create_directory_symlink(root.file("target"), path);
                return true;
            },
            false },
        { "another account's",
            [](const std::string& path) {
                fs::create_directory(path);
                fs::permissions(path, fs::perms::owner_all);
                // Only an administrator can give a folder away.
                return ::chown(path.c_str(), 65534, 65534) == 0;
            },
            false },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = root.file("tmp" + std::to_string(n++));
        fs::create_directory(base);
        EnvironmentOverride tmp("TMPDIR", base.c_str());
        std::string usual = base + "/" + name;
        if (!c.prepare(usual))
            continue;
        std::string folder = Directories::temporary();
        EXPECT_EQ(folder == usual, c.kept) << folder;
        EXPECT_TRUE(Directories::isPrivateFolder(folder));
        EXPECT_FALSE(fs::is_symlink(folder));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all);
        EXPECT_EQ(Directories::temporary(), folder) << "one folder for the whole process";
    }

    // The runtime folder, private by the desktop's rules, comes first.
    fs::create_directory(root.file("run"));
    fs::permissions(root.file("run"), fs::perms::owner_all);
    EnvironmentOverride runtimeSet("XDG_RUNTIME_DIR", root.file("run").c_str());
    EXPECT_EQ(Directories::temporary(), root.file("run/orvanta"));
    EXPECT_TRUE(Directories::isPrivateFolder(root.file("run/orvanta")));
}
