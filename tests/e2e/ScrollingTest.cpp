#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace orvanta::test {
namespace {

// The page indicator's numbers, as "PAGE 3 OF 9" shows them; zeros when absent.
std::pair<int, int> pageIndicator(const std::string& tree)
{
    std::smatch match;
    static const std::regex indicator("PAGE ([0-9]+) OF ([0-9]+)");
    if (!std::regex_search(tree, match, indicator))
        return { 0, 0 };
    return { std::stoi(match[1]), std::stoi(match[2]) };
}

// The preview's page strip moves sideways with an automation scroll, by dx or
// by an upright step that only the strip can take, and the page indicator
// follows it.
TEST(ScrollingTest, ThePreviewStripMovesSidewaysAndItsIndicatorFollows)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto documents = home.file("Documents");
    std::filesystem::create_directories(documents);
    {
        std::ofstream text(documents + "/Long.txt");
        for (int line = 0; line < 400; ++line)
            text << "Line " << line << " of a document long enough for several pages\n";
    }
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Long.txt"}}));
    auto tree = app.treeHolding("\"previewPage1\"");
    ASSERT_NE(tree.find("\"previewPage1\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    auto [first, pages] = pageIndicator(tree);
    ASSERT_EQ(first, 1) << tree;
    ASSERT_GT(pages, 2) << tree;

    auto scrolled = app.send({{"cmd", "scroll"}, {"target", {{"id", "collectionView"}}}, {"dx", 100000}});
    ASSERT_EQ(scrolled["ok"], true) << scrolled.dump();
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(pageIndicator(tree), std::make_pair(pages, pages)) << tree;

    scrolled = app.send({{"cmd", "scroll"}, {"target", {{"id", "collectionView"}}}, {"dy", -100000}});
    ASSERT_EQ(scrolled["ok"], true) << scrolled.dump();
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(pageIndicator(tree), std::make_pair(1, pages)) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
