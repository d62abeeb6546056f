#include "e2e/AutomatedProgram.h"

#include "platform/base/Bundle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvanta::test {
namespace {

bool hasOffice()
{
    const char* path = std::getenv("ORVANTA_LOK_PATH");
    return std::filesystem::exists(path && *path ? path : "/usr/lib/libreoffice/program");
}

bool idle(AutomatedProgram& app)
{
    return app.send({{"cmd", "idle"}, {"timeout", 30}}, 120)["ok"] == true;
}

bool tap(AutomatedProgram& app, const nlohmann::json& target)
{
    return app.send({{"cmd", "tap"}, {"target", target}}, 60)["ok"] == true;
}

std::string treeHolding(AutomatedProgram& app, const std::string& text)
{
    std::string tree;
    for (int attempt = 0; attempt < 120; ++attempt) {
        tree = app.send({{"cmd", "tree"}}, 120).dump();
        if (tree.find(text) != std::string::npos)
            break;
        app.send({{"cmd", "wait"}, {"seconds", 0.5}}, 120);
    }
    return tree;
}

// A template opened once reaches Recent; its preview refuses Delete with a
// message, and the template stays in the application's resources.
TEST(ReadonlyFilesTest, ATemplatesPreviewRefusesDelete)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    if (!hasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    TemporaryFolder home;
    // The program gets a copy of the resources of its own, which a fault here
    // could damage without touching the build's.
    std::string resources = home.file("resources");
    std::filesystem::copy(platform::Bundle::mainBundle().resourcePath(), resources,
        std::filesystem::copy_options::recursive);
    std::string letter = resources + "/documents/document-letter.docx";
    ASSERT_TRUE(std::filesystem::exists(letter));
    setenv("ORVANTA_RESOURCES", resources.c_str(), 1);
    AutomatedProgram app(program, home.path());
    unsetenv("ORVANTA_RESOURCES");

    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "createButton"}}));
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "templatesButton"}}));
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"label", "Letter.docx"}}));
    auto tree = treeHolding(app, "\"doneButton\"");
    ASSERT_NE(tree.find("\"doneButton\""), std::string::npos) << tree;
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "doneButton"}}));
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "recentButton"}}));
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"label", "document-letter.docx"}}));
    tree = treeHolding(app, "\"deleteButton\"");
    ASSERT_NE(tree.find("\"deleteButton\""), std::string::npos) << tree;
    ASSERT_TRUE(idle(app));

    ASSERT_TRUE(tap(app, {{"id", "deleteButton"}}));
    ASSERT_TRUE(idle(app));
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("Cannot delete document-letter.docx"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Deleting file"), std::string::npos) << "no deletion is offered: " << tree;
    ASSERT_TRUE(tap(app, {{"label", "OK"}}));
    ASSERT_TRUE(idle(app));
    EXPECT_TRUE(std::filesystem::exists(letter));
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"deleteButton\""), std::string::npos) << "the preview stays: " << tree;
    EXPECT_EQ(app.stop(), 0);
    EXPECT_TRUE(std::filesystem::exists(letter));
}

}  // namespace
}  // namespace orvanta::test
