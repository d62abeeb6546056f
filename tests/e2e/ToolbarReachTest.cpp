#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace orvanta::test {
namespace {

using nlohmann::json;

constexpr double kWidth = 420;

// Every action of a toolbar in a 420-wide window: a button wholly inside the
// window, or a choice in the menu that More opens.
class ToolbarReachTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = AutomatedProgram::builtProgram("orvanta");
        if (auto missing = AutomatedProgram::missingForOfficeTest(program))
            GTEST_SKIP() << *missing;
        std::filesystem::create_directories(home.path() + "/Documents");
        std::filesystem::copy_file(AutomatedProgram::builtInDocument("presentation-dark-amber.pptx"), home.path() + "/Documents/Deck.pptx");
        app = std::make_unique<AutomatedProgram>(program, home.path(), std::vector<std::string>{"--size", "420x760"});
        ASSERT_EQ(app->send({{"cmd", "idle"}, {"timeout", 30}}, 40)["ok"], true);
    }

    json tree() { return app->send({{"cmd", "tree"}}, 120)["tree"]; }

    void expectOk(const json& command, double timeout = 20)
    {
        auto answer = app->send(command, timeout);
        EXPECT_EQ(answer["ok"], true) << command.dump() << " -> " << answer.dump();
    }

    // Labels of the buttons shown wholly inside the window, by identifier.
    std::map<std::string, std::string> buttonsInView()
    {
        std::map<std::string, std::string> buttons;
        AutomatedProgram::visitShown(tree(), [&](const json& n) {
            if (n["class"] != "Button" || n["id"] == "")
                return;
            const auto& f = n["frame"];
            if (f[0].get<double>() >= 0 && f[0].get<double>() + f[2].get<double>() <= kWidth && f[2].get<double>() > 0)
                buttons[n["id"]] = n["label"];
        });
        return buttons;
    }

    std::vector<std::string> sheetChoices()
    {
        std::vector<std::string> titles;
        AutomatedProgram::visitShown(tree(), [&](const json& n) {
            if (n["class"] == "AlertView")
                AutomatedProgram::visitShown(n, [&](const json& inner) {
                    if (inner["class"] == "Button")
                        titles.push_back(inner["label"]);
                });
        });
        return titles;
    }

    bool treeHas(const std::string& label)
    {
        bool found = false;
        AutomatedProgram::visitShown(tree(), [&](const json& n) { found = found || n["label"] == label; });
        return found;
    }

    TemporaryFolder home;
    std::string program;
    std::unique_ptr<AutomatedProgram> app;
};

TEST_F(ToolbarReachTest, EveryDocumentScreenActionIsReachableAndTaps)
{
    expectOk({{"cmd", "open"}, {"path", AutomatedProgram::builtInDocument("document-letter.docx")}});
    std::map<std::string, std::string> shown;
    for (int attempt = 0; attempt < 120 && !shown.contains("doneButton"); ++attempt) {
        app->send({{"cmd", "wait"}, {"seconds", 0.5}}, 120);
        shown = buttonsInView();
    }
    expectOk({{"cmd", "idle"}, {"timeout", 30}}, 40);
    shown = buttonsInView();
    ASSERT_TRUE(shown.contains("doneButton"));
    ASSERT_TRUE(shown.contains("moreButton")) << "seven actions do not fit in 420";
    expectOk({{"cmd", "tap"}, {"target", {{"id", "moreButton"}}}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    auto choices = sheetChoices();
    for (const char* action : {"Done", "Save As", "Save as PDF", "Open In", "Share", "Open PDF In"}) {
        bool inRow = std::any_of(shown.begin(), shown.end(), [&](const auto& b) { return b.second == action; });
        bool inMenu = std::find(choices.begin(), choices.end(), action) != choices.end();
        EXPECT_TRUE(inRow != inMenu) << action << " is reachable in exactly one place";
    }
    // An action from the menu does what its button does.
    expectOk({{"cmd", "tap"}, {"target", "Share"}});
    expectOk({{"cmd", "idle"}, {"timeout", 30}}, 40);
    EXPECT_TRUE(treeHas("Copy to Folder")) << "the share sheet is up";
    expectOk({{"cmd", "key"}, {"key", "Escape"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    EXPECT_FALSE(treeHas("Copy to Folder"));
}

TEST_F(ToolbarReachTest, EveryPreviewActionIsReachableAndTaps)
{
    expectOk({{"cmd", "tap"}, {"target", "Device Files"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    expectOk({{"cmd", "tap"}, {"target", "Deck.pptx"}});
    expectOk({{"cmd", "idle"}, {"timeout", 60}}, 70);
    auto shown = buttonsInView();
    for (const char* id : {"backButton", "copyButton", "renameButton", "deleteButton", "shareButtonPhone",
             "printButtonPhone", "slideShowButtonPhone"})
        EXPECT_TRUE(shown.contains(id)) << id;
    expectOk({{"cmd", "tap"}, {"target", {{"id", "shareButtonPhone"}}}});
    expectOk({{"cmd", "idle"}, {"timeout", 30}}, 40);
    EXPECT_TRUE(treeHas("Open with default application")) << "the open-in menu is up";
    expectOk({{"cmd", "key"}, {"key", "Escape"}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    EXPECT_FALSE(treeHas("Open with default application"));
    expectOk({{"cmd", "tap"}, {"target", {{"id", "renameButton"}}}});
    expectOk({{"cmd", "idle"}, {"timeout", 10}});
    bool asks = false;
    AutomatedProgram::visitShown(tree(), [&](const json& n) { asks = asks || (n["class"] == "TextField" && n["label"] == "Deck"); });
    EXPECT_TRUE(asks) << "Rename asks for the new name";
}

}  // namespace
}  // namespace orvanta::test
