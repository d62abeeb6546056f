#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvanta::test {
namespace {

// The slide counter's text, or nothing while no slide show is up.
std::string counter(AutomatedProgram& app)
{
    std::string text;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"], [&](const nlohmann::json& node) {
        if (node.value("id", "") == "slideCounter")
            text = node.value("label", "");
    });
    return text;
}

// A five-slide presentation's slide show, driven as a presenter does: the
// arrow keys, Page Up and Down, Space, Home and End, a click on the slide, and
// Escape to close it.
TEST(SlideShowTest, KeysAndAClickStepThroughTheSlidesAndEscapeCloses)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::filesystem::copy_file(AutomatedProgram::builtInDocument("presentation-dark-amber.pptx"),
        home.file("Documents/Talk.pptx"));
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle() && app.tap({{"label", "Talk.pptx"}}));
    std::string tree = app.treeHolding("PAGE 1 OF 5");
    ASSERT_NE(tree.find("PAGE 1 OF 5"), std::string::npos) << tree;
    ASSERT_TRUE(app.tap({{"label", "Slide Show"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_EQ(counter(app), "1 / 5");

    struct Step {
        const char* key;
        const char* shown;
    };
    for (auto step : { Step { "Right", "2 / 5" }, Step { "Down", "3 / 5" }, Step { "PageDown", "4 / 5" },
             Step { " ", "5 / 5" }, Step { "Right", "5 / 5" }, Step { "Left", "4 / 5" }, Step { "Up", "3 / 5" },
             Step { "PageUp", "2 / 5" }, Step { "End", "5 / 5" }, Step { "Home", "1 / 5" }, Step { "click", "2 / 5" } }) {
        std::string what = step.key;
        nlohmann::json answer;
        if (what == " ")
            answer = app.send({{"cmd", "type"}, {"text", " "}});
        else if (what == "click")
            answer = app.send({{"cmd", "tap"}, {"target", {{"id", "slide"}}}});
        else
            answer = app.send({{"cmd", "key"}, {"key", what}});
        ASSERT_EQ(answer["ok"], true) << what << ": " << answer.dump();
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(counter(app), step.shown) << what;
    }
    auto escaped = app.send({{"cmd", "key"}, {"key", "Escape"}});
    ASSERT_EQ(escaped["ok"], true) << escaped.dump();
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(counter(app), "");
    EXPECT_NE(app.send({{"cmd", "tree"}}).dump().find("PAGE"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
