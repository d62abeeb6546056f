#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

using nlohmann::json;

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto program = AutomatedProgram::builtProgram("orvanta");
        if (program.empty())
            GTEST_SKIP() << "the orvanta program is not built";
        app = std::make_unique<AutomatedProgram>(program, home.path());
        ASSERT_EQ(app->send({{"cmd", "idle"}, {"timeout", 20}}, 30)["ok"], true);
    }

    void expectOk(const json& command)
    {
        auto answer = app->send(command);
        EXPECT_EQ(answer["ok"], true) << command.dump() << " -> " << answer.dump();
    }

    std::vector<std::string> labelsOf(const std::string& className)
    {
        std::vector<std::string> labels;
        AutomatedProgram::visitShown(app->send({{"cmd", "tree"}})["tree"], [&](const json& n) {
            if (n["class"] == className)
                labels.push_back(n["label"]);
        });
        return labels;
    }

    TemporaryFolder home;
    std::unique_ptr<AutomatedProgram> app;
};

// The search field filters the files as it is edited: in the middle after
// moving the caret, then replaced as a whole after selecting all.
TEST_F(KeyboardTest, TheSearchFieldEditsInTheMiddleAndReplacesASelection)
{
    for (const char* name : {"Alpha.docx", "Beta.docx", "Gamma.docx"})
        std::ofstream(home.path() + "/Documents/" + name) << "not opened";
    expectOk({{"cmd", "tap"}, {"target", "Device Files"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    ASSERT_EQ(labelsOf("FileTableViewCell").size(), 3u);

    expectOk({{"cmd", "tap"}, {"target", {{"id", "searchField"}}}});
    expectOk({{"cmd", "type"}, {"text", "Gmma"}});
    for (int i = 0; i < 3; ++i)
        expectOk({{"cmd", "key"}, {"key", "Left"}});
    expectOk({{"cmd", "type"}, {"text", "a"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    EXPECT_EQ(labelsOf("TextField"), std::vector<std::string>{"Gamma"});
    EXPECT_EQ(labelsOf("FileTableViewCell"), std::vector<std::string>{"Gamma.docx"});

    expectOk({{"cmd", "key"}, {"key", "Ctrl+A"}});
    expectOk({{"cmd", "type"}, {"text", "Beta"}});
    expectOk({{"cmd", "key"}, {"key", "Shift+Left"}});
    expectOk({{"cmd", "key"}, {"key", "Backspace"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    EXPECT_EQ(labelsOf("TextField"), std::vector<std::string>{"Bet"});
    EXPECT_EQ(labelsOf("FileTableViewCell"), std::vector<std::string>{"Beta.docx"});
}

// A place without credentials answers with an alert of one button, which
// Escape closes as Return would.
TEST_F(KeyboardTest, EscapeAnswersAnAlertWithOneButton)
{
    expectOk({{"cmd", "tap"}, {"target", "Box"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    auto buttons = [&] {
        std::vector<std::string> titles;
        AutomatedProgram::visitShown(app->send({{"cmd", "tree"}})["tree"], [&](const json& n) {
            if (n["class"] == "AlertView")
                AutomatedProgram::visitShown(n, [&](const json& inner) {
                    if (inner["class"] == "Button")
                        titles.push_back(inner["label"]);
                });
        });
        return titles;
    };
    ASSERT_EQ(buttons().size(), 1u);
    expectOk({{"cmd", "key"}, {"key", "Escape"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    EXPECT_TRUE(buttons().empty());
    auto again = app->send({{"cmd", "key"}, {"key", "Escape"}});
    EXPECT_EQ(again["ok"], false) << "nothing is left open for Escape";
}

}  // namespace
}  // namespace orvanta::test
