#include "e2e/AutomatedProgram.h"

#include "platform/base/Bundle.h"
#include "platform/base/Path.h"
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

std::string letter()
{
    return platform::Path::appendingPathComponent(
        platform::Path::appendingPathComponent(platform::Bundle::mainBundle().resourcePath(), "documents"),
        "document-letter.docx");
}

// The view tree once it holds the text, or the last tree seen. Long answer
// timeouts: the office starts on the main thread, which answers nothing meanwhile.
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

bool idle(AutomatedProgram& app)
{
    return app.send({{"cmd", "idle"}, {"timeout", 30}}, 120)["ok"] == true;
}

bool tap(AutomatedProgram& app, const nlohmann::json& target)
{
    return app.send({{"cmd", "tap"}, {"target", target}}, 60)["ok"] == true;
}

// The preview of a file at the top of Documents, opened from the browser.
void openPreview(AutomatedProgram& app, const std::string& name)
{
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"label", "Device Files"}}));
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"label", name}}));
    auto tree = treeHolding(app, "\"renameButton\"");
    ASSERT_NE(tree.find("\"renameButton\""), std::string::npos) << tree;
    ASSERT_TRUE(idle(app));
}

// A file renamed from its preview is listed by its new name after a relaunch,
// and the old name is gone from Recent.
TEST(FileRecordsRelaunchTest, ARenameIsShownByItsNewNameAfterARelaunch)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    if (!hasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    TemporaryFolder home;
    auto documents = home.file("Documents");
    std::filesystem::create_directories(documents);
    std::filesystem::copy_file(letter(), documents + "/Report.docx");
    {
        AutomatedProgram app(program, home.path());
        openPreview(app, "Report.docx");
        ASSERT_TRUE(tap(app, {{"id", "renameButton"}}));
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(tap(app, {{"label", "Device Files"}}));
        ASSERT_TRUE(idle(app));
        // The dialog's field holds the old name; typing adds to it.
        ASSERT_TRUE(tap(app, {{"id", "textField"}}));
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Final"}})["ok"], true);
        ASSERT_TRUE(tap(app, {{"id", "saveButton"}}));
        ASSERT_TRUE(idle(app));
        ASSERT_TRUE(std::filesystem::exists(documents + "/ReportFinal.docx"));
        EXPECT_EQ(app.stop(), 0);
    }

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(idle(app));
    ASSERT_TRUE(tap(app, {{"id", "recentButton"}}));
    ASSERT_TRUE(idle(app));
    auto tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"ReportFinal.docx\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"Report.docx\""), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
