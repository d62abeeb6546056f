#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::test {
namespace {

// The preview of a file at the top of Documents, opened from the browser.
void openPreview(AutomatedProgram& app, const std::string& name)
{
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", name}}));
    auto tree = app.treeHolding("\"renameButton\"");
    ASSERT_NE(tree.find("\"renameButton\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle());
}

// A file renamed from its preview is listed by its new name after a relaunch,
// and the old name is gone from Recent.
TEST(FileRecordsRelaunchTest, ARenameIsShownByItsNewNameAfterARelaunch)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    if (!AutomatedProgram::hasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    TemporaryFolder home;
    auto documents = home.file("Documents");
    std::filesystem::create_directories(documents);
    std::filesystem::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), documents + "/Report.docx");
    {
        AutomatedProgram app(program, home.path());
        openPreview(app, "Report.docx");
        ASSERT_TRUE(app.tap({{"id", "renameButton"}}));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
        ASSERT_TRUE(app.idle());
        // The dialog's field holds the old name; typing adds to it.
        ASSERT_TRUE(app.tap({{"id", "textField"}}));
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Final"}})["ok"], true);
        ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(std::filesystem::exists(documents + "/ReportFinal.docx"));
        EXPECT_EQ(app.stop(), 0);
    }

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "recentButton"}}));
    ASSERT_TRUE(app.idle());
    auto tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"ReportFinal.docx\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"Report.docx\""), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
