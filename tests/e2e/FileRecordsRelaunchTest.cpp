#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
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
        ASSERT_TRUE(app.tap({{"id", "backButton"}}));
        ASSERT_TRUE(app.idle());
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

// A document whose name is not UTF-8 is edited and saved into its working copy,
// and the program ends before the copy back. The next launch finds the working
// copy under its very name and opens it again, edits and all.
TEST(FileRecordsRelaunchTest, ANameThatIsNotUtf8KeepsItsPendingCopyBackAcrossARelaunch)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto documents = home.file("Documents");
    std::filesystem::create_directories(documents);
    const std::string name = "Bericht f\xfcr M\xe4rz.docx";  // Latin-1
    const std::string original = documents + "/" + name;
    const std::string letter = AutomatedProgram::builtInDocument("document-letter.docx");
    std::filesystem::copy_file(letter, original);
    const std::string workingCopy = home.file("Library/Application Support/fileDatabase/files/Bericht f\xfcr M\xe4rz0.docx");
    std::string edited;
    {
        AutomatedProgram app(program, home.path());
        // The tree shows the bytes that are not UTF-8 as U+FFFD, and so are they tapped.
        openPreview(app, "Bericht f\uFFFDr M\uFFFDrz.docx");
        ASSERT_TRUE(app.tap({{"id", "previewPage0"}}));
        auto tree = app.treeHolding("\"page0\"");
        ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Zebra"}})["ok"], true);
        ASSERT_TRUE(app.idle());
        // Going to the background saves the working copy, not the user's file.
        ASSERT_EQ(app.send({{"cmd", "background"}})["ok"], true);
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
        edited = readFile(workingCopy);
        ASSERT_FALSE(edited.empty());
        ASSERT_NE(edited, readFile(letter));
        ASSERT_EQ(readFile(original), readFile(letter)) << "the copy back is still pending";
    }

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    auto tree = app.treeHolding("\"page0\"");
    EXPECT_NE(tree.find("\"page0\""), std::string::npos) << "the interrupted edit is open again: " << tree;
    ASSERT_TRUE(std::filesystem::exists(workingCopy));
    EXPECT_NE(readFile(workingCopy), readFile(letter));
    EXPECT_EQ(app.stop(), 0);
    EXPECT_TRUE(std::filesystem::exists(workingCopy));
}

}  // namespace
}  // namespace orvanta::test
