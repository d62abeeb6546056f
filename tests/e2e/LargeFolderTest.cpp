#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace orvanta::test {
namespace {

// A folder of a hundred thousand files: its rows come a slice at a time while
// the folder is read off the main thread, and once all are there they stand
// in one order, the first names first, as if sorted at once.
TEST(LargeFolderTest, AHundredThousandFilesShowInOrder)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    constexpr int Files = 100000;
    TemporaryFolder home;
    std::string folder = home.file("Documents/Big");
    std::filesystem::create_directories(folder);
    std::vector<int> order(Files);
    for (int i = 0; i < Files; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(31));
    char name[64];
    for (int i : order) {
        std::snprintf(name, sizeof name, "/Row %06d.txt", i);
        int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Big"}}));
    ASSERT_TRUE(app.idle());
    std::string tree = app.send({{"cmd", "tree"}}).dump();
    std::size_t previous = 0;
    for (const char* row : { "Row 000000.txt", "Row 000001.txt", "Row 000002.txt", "Row 000003.txt" }) {
        auto at = tree.find(row);
        ASSERT_NE(at, std::string::npos) << row << " is among the first rows shown";
        EXPECT_GT(at, previous) << row;
        previous = at;
    }
    EXPECT_EQ(tree.find("Row 099999.txt"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
