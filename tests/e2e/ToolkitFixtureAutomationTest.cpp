/*
 * End-to-end tests start a built toolkit fixture program through AutomatedProgram, send it JSON
 * commands and check the JSON answers and the widget tree it reports. Each test gets a fresh
 * temporary home, and SetUp starts the program in it. The helpers fetch the tree and search it
 * depth first for a node by id or by a predicate. Within a test, each check relies on the earlier
 * taps and typing having taken effect, and idle commands wait for the program to settle after
 * alerts or handed-in files.
 */
#include "e2e/AutomatedProgram.h"

#include "platform/base/Image.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace orvanta::test {
namespace {

using nlohmann::json;

// Looks for the first node of the tree that matches.
std::optional<json> findNode(const json& node, const std::function<bool(const json&)>& match)
{
    // The tree is searched in pre-order: a node is tested before its children, so the first match
    // in that order is returned.
    if (match(node))
        return node;
    for (const auto& child : node["children"]) {
        if (auto found = findNode(child, match))
            return found;
    }
    return std::nullopt;
}

std::optional<json> nodeWithId(const json& tree, const std::string& id)
{
    return findNode(tree, [&](const json& n) { return n["id"] == id; });
}

class ToolkitFixtureAutomationTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = AutomatedProgram::builtProgram("orvanta_toolkit_fixture");
        // A fatal failure here ends SetUp, and googletest then skips the test body, so the tests
        // never use an empty app.
        ASSERT_FALSE(program.empty()) << "the fixture program is not built";
        app = std::make_unique<AutomatedProgram>(program, home.path());
    }

    json tree()
    {
        auto answer = app->send({{"cmd", "tree"}});
        // EXPECT rather than ASSERT, so a failed answer still returns its (absent) tree and the
        // caller's own check reports the failure.
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        return answer["tree"];
    }

    std::string textOf(const std::string& id)
    {
        auto node = nodeWithId(tree(), id);
        // The "<missing>" placeholder turns an absent node into a readable mismatch in the
        // caller's EXPECT_EQ.
        return node ? (*node)["label"].get<std::string>() : "<missing>";
    }

    void expectOk(const json& command)
    {
        auto answer = app->send(command);
        EXPECT_EQ(answer["ok"], true) << command.dump() << " -> " << answer.dump();
    }

    // Members are destroyed in reverse order, so app goes before the home folder is removed.
    TemporaryFolder home;
    std::string program;
    std::unique_ptr<AutomatedProgram> app;
};

TEST_F(ToolkitFixtureAutomationTest, TreeDescribesTheWindowInWindowCoordinates)
{
    auto t = tree();
    EXPECT_EQ(t["class"], "Window");
    EXPECT_EQ(t["frame"], json::array({0, 0, 1024, 768}));
    auto field = nodeWithId(t, "nameField");
    ASSERT_TRUE(field);
    EXPECT_EQ((*field)["class"], "TextField");
    EXPECT_EQ((*field)["label"], "Your name");
    EXPECT_EQ((*field)["frame"], json::array({20, 90, 300, 36}));
    EXPECT_EQ((*field)["enabled"], true);
    EXPECT_EQ((*field)["hidden"], false);
    auto greet = nodeWithId(t, "greetButton");
    ASSERT_TRUE(greet);
    EXPECT_EQ((*greet)["label"], "Greet");
}

TEST_F(ToolkitFixtureAutomationTest, TypingIntoAFieldThenTappingByIdAndByLabel)
{
    expectOk({{"cmd", "tap"}, {"target", {{"id", "nameField"}}}});
    expectOk({{"cmd", "type"}, {"text", "Ada"}});
    expectOk({{"cmd", "type"}, {"text", "mx"}});
    // "Ada" then "mx" makes "Adamx"; Backspace drops the x, leaving "Adam".
    expectOk({{"cmd", "key"}, {"key", "Backspace"}});
    expectOk({{"cmd", "tap"}, {"target", {{"id", "greetButton"}}}});
    EXPECT_EQ(textOf("greeting"), "Hello, Adam");

    // Focus stays in the field after the button tap, so "!" extends the name to "Adam!".
    expectOk({{"cmd", "type"}, {"text", "!"}});
    // A bare string target matches by label, here the button labelled "Greet".
    expectOk({{"cmd", "tap"}, {"target", "Greet"}});
    EXPECT_EQ(textOf("greeting"), "Hello, Adam!");
}

TEST_F(ToolkitFixtureAutomationTest, AlertActionsAreTappedByTitleAndEscapeCancels)
{
    expectOk({{"cmd", "tap"}, {"target", {{"label", "Delete All"}}}});
    // Waits for the alert to appear before the tree is read.
    expectOk({{"cmd", "idle"}, {"timeout", 5}});
    auto alert = findNode(tree(), [](const json& n) { return n["class"] == "Button" && n["label"] == "Delete"; });
    ASSERT_TRUE(alert) << "the alert's actions are buttons labelled with their titles";
    expectOk({{"cmd", "tap"}, {"target", {{"label", "Delete"}}}});
    expectOk({{"cmd", "idle"}, {"timeout", 5}});
    EXPECT_EQ(textOf("greeting"), "Deleted");
    // No Cancel button left shows the alert closed after its action.
    EXPECT_FALSE(findNode(tree(), [](const json& n) { return n["label"] == "Cancel"; })) << "the alert is gone";

    expectOk({{"cmd", "tap"}, {"target", "Delete All"}});
    expectOk({{"cmd", "idle"}, {"timeout", 5}});
    // Escape takes the alert's cancel path, which sets the greeting to "Kept".
    expectOk({{"cmd", "key"}, {"key", "Escape"}});
    expectOk({{"cmd", "idle"}, {"timeout", 5}});
    EXPECT_EQ(textOf("greeting"), "Kept");
}

TEST_F(ToolkitFixtureAutomationTest, ErrorsAreAnsweredAndTheProgramCarriesOn)
{
    // Each command fails differently: an unknown target, an unknown command, an unknown key,
    // typing with nothing focused, and numbers too large for a wait, timeout or size.
    for (const auto& command : {json{{"cmd", "tap"}, {"target", {{"id", "nothing-here"}}}}, json{{"cmd", "fly"}},
             json{{"cmd", "key"}, {"key", "F13"}}, json{{"cmd", "type"}, {"text", "no field has focus"}},
             json{{"cmd", "wait"}, {"seconds", 1e308}}, json{{"cmd", "idle"}, {"timeout", 1e308}},
             json{{"cmd", "resize"}, {"width", 1e308}, {"height", 600}}}) {
        auto answer = app->send(command);
        EXPECT_EQ(answer["ok"], false) << command.dump();
        EXPECT_TRUE(answer["error"].is_string()) << answer.dump();
    }
    auto bad = app->send(json("not an object"));
    EXPECT_EQ(bad["ok"], false);
    // A line past the bound is answered with an error, not gathered without end.
    auto huge = app->send({{"cmd", "type"}, {"text", std::string(5 << 20, 'x')}});
    // The text alone is 5 << 20 = 5,242,880 characters.
    EXPECT_EQ(huge["ok"], false);
    EXPECT_NE(huge["error"].get<std::string>().find("longer than"), std::string::npos) << huge.dump();
    // After every error the program still answers normally.
    EXPECT_EQ(tree()["class"], "Window");
}

TEST_F(ToolkitFixtureAutomationTest, ScreenshotIsAPngOfTheWindow)
{
    std::string path = home.file("shot.png");
    // Resizing first makes the screenshot 390 by 844 pixels.
    expectOk({{"cmd", "resize"}, {"width", 390}, {"height", 844}});
    expectOk({{"cmd", "screenshot"}, {"path", path}});
    auto image = platform::Image::fromPngFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 390);
    EXPECT_EQ(image->height(), 844);
    // The greet button's blue fill.
    EXPECT_EQ(image->pixel(30, 145), 0x0062CCFFu);
}

TEST_F(ToolkitFixtureAutomationTest, HandedInFilesAreCopiedIntoTheInboxFirst)
{
    std::string original = home.file("Report.txt");
    std::ofstream(original) << "quarterly numbers";
    auto answer = app->send({{"cmd", "open"}, {"path", original}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    std::string copy = answer["path"];
    // The copy lands in Documents/Inbox under the test home, keeping the file's name.
    EXPECT_EQ(copy, home.path() + "/Documents/Inbox/Report.txt");
    EXPECT_EQ(answer["handled"], true);
    EXPECT_EQ(textOf("openedLabel"), "Opened " + copy) << "the delegate sees the copy, not the original";
    // The original is copied, not moved.
    EXPECT_TRUE(std::filesystem::exists(original));

    auto second = app->send({{"cmd", "open"}, {"path", original}});
    // A second copy of the same name gets a "-1" suffix before the extension.
    EXPECT_EQ(second["path"], home.path() + "/Documents/Inbox/Report-1.txt") << "an inbox copy is never replaced";
}

TEST_F(ToolkitFixtureAutomationTest, ASecondStartHandsItsFileToTheRunningProgram)
{
    std::string original = home.file("Letter.txt");
    std::ofstream(original) << "dear reader";
    // The first program must be answering before the second start, or there would be no running
    // program to hand the file to.
    ASSERT_EQ(app->send({{"cmd", "tree"}})["ok"], true);  // the first program is up and listening

    AutomatedProgram second(program, home.path(), {original});
    EXPECT_EQ(second.stop(), 0);
    // Gives the first program time to take in the handed-over file.
    expectOk({{"cmd", "idle"}, {"timeout", 5}});
    EXPECT_EQ(textOf("openedLabel"), "Opened " + home.path() + "/Documents/Inbox/Letter.txt");
}

TEST_F(ToolkitFixtureAutomationTest, QuitEndsTheProgramCleanly)
{
    // stop returns the program's exit status, which is 0 on a clean quit.
    EXPECT_EQ(app->stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
