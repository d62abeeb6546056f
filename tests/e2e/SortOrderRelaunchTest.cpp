#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvanta::test {
namespace {

// The view with the identifier in a dumped tree, or null.
const nlohmann::json* findView(const nlohmann::json& node, const std::string& id)
{
    if (node.is_object() && node.value("id", "") == id)
        return &node;
    if (node.is_object() && node.contains("children")) {
        for (const auto& child : node["children"]) {
            if (auto found = findView(child, id))
                return found;
        }
    }
    return nullptr;
}

// The sort order chosen in the Explore panel is still chosen after quitting and
// starting again: the defaults reach the disk without the support screen.
TEST(SortOrderRelaunchTest, TheChosenSortOrderSurvivesARestart)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    {
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "sortOrderToggle"}}));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "sizeOrderButton"}}));
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
    }
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    auto tree = app.send({{"cmd", "tree"}})["tree"];
    auto size = findView(tree, "sizeOrderButton");
    auto name = findView(tree, "nameOrderButton");
    ASSERT_TRUE(size && name) << tree.dump();
    EXPECT_EQ((*size)["selected"], true) << tree.dump();
    EXPECT_EQ((*name)["selected"], false);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
