#include "ui/browser/SharedDownload.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orvanta;

TEST(SharedDownloadTest, KeepsTheLatestDownloadUntilTheNextOneOrItsEnd)
{
    test::TemporaryFolder folder;
    std::ofstream(folder.file("first")) << "1";
    std::ofstream(folder.file("second")) << "2";
    {
        SharedDownload download;
        download.keep(folder.file("first"));
        download.keep(folder.file("first"));
        EXPECT_TRUE(std::filesystem::exists(folder.file("first"))) << "keeping it again is no replacement";
        download.keep(folder.file("second"));
        EXPECT_FALSE(std::filesystem::exists(folder.file("first")));
        EXPECT_TRUE(std::filesystem::exists(folder.file("second")));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("second"))) << "the end of the program removes the last one";
}
