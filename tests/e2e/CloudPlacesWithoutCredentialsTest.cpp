#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta::test {
namespace {

// The text of the first view with this identifier in an automation tree.
std::string textOf(const nlohmann::json& tree, const std::string& id)
{
    std::function<std::string(const nlohmann::json&)> find = [&](const nlohmann::json& node) -> std::string {
        if (node.value("id", "") == id)
            return node.value("text", node.value("label", ""));
        for (const auto& child : node.value("children", nlohmann::json::array())) {
            if (auto found = find(child); !found.empty())
                return found;
        }
        return {};
    };
    return find(tree);
}

// With only the shipped placeholder credentials, every cloud place says the same
// thing: it is not set up, and which settings file takes the credentials.
TEST(CloudPlacesWithoutCredentialsTest, EveryPlaceNamesItselfAndTheSettingsFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    AutomatedProgram app(program, home.path());
    ASSERT_EQ(app.send({ { "cmd", "idle" }, { "timeout", 20 } }, 30)["ok"], true);

    for (std::string place : { "Dropbox", "Google Drive", "Box" }) {
        SCOPED_TRACE(place);
        ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", place } })["ok"], true);
        app.send({ { "cmd", "idle" }, { "timeout", 10 } });
        auto tree = app.send({ { "cmd", "tree" } })["tree"];
        EXPECT_EQ(textOf(tree, "alert.message"),
            place + " is not set up on this computer. Put your own " + place + " credentials in " + home.path()
                + "/Config/services.json.");
        ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", "OK" } })["ok"], true);
        app.send({ { "cmd", "idle" }, { "timeout", 10 } });
    }
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
