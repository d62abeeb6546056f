#include "e2e/AutomatedProgram.h"
#include "e2e/ZipEntry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::test {
namespace {

bool type(AutomatedProgram& app, const std::string& text)
{
    return app.send({{"cmd", "type"}, {"text", text}})["ok"] == true;
}

std::string bodyOf(const std::string& document)
{
    return readZipEntry(document, "word/document.xml").value_or("");
}

// The one working copy the file database holds.
std::string workingCopy(const std::string& home)
{
    for (const auto& entry :
        std::filesystem::directory_iterator(home + "/Library/Application Support/fileDatabase/files"))
        return entry.path().string();
    return {};
}

// A document in Documents is edited and its folder moved away: Save says the
// changes could not reach the file and are kept, Done still asks, and quitting
// while it asks ends the program and keeps even the typing since the Save. With
// the folder back, the next launch reopens the document with all the typing,
// and Save copies it to the user's file.
TEST(EditSurvivesFailedCopyBackTest, AFailedSaveKeepsTheEditsThroughQuitAndRelaunch)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto letter = AutomatedProgram::builtInDocument("document-letter.docx");
    TemporaryFolder home;
    auto folder = home.file("Documents/Letters");
    auto away = home.file("Away");
    auto file = folder + "/Letter.docx";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(letter, file);
    {
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"label", "Device Files"}}));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"label", "Letters"}}));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"label", "Letter.docx"}}));
        auto tree = app.treeHolding("\"previewPage0\"");
        ASSERT_NE(tree.find("\"previewPage0\""), std::string::npos) << tree;
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "previewPage0"}}));
        tree = app.treeHolding("\"page0\"");
        ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(type(app, "Zebra"));
        ASSERT_TRUE(app.idle());

        std::filesystem::rename(folder, away);
        ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
        ASSERT_TRUE(app.idle());
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("File could not be saved"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Storage/Letters/Letter.docx"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Orvanta keeps them"), std::string::npos) << tree;
        ASSERT_TRUE(app.tap({{"label", "Dismiss"}}));
        ASSERT_TRUE(app.idle());

        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(type(app, "Quagga"));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
        ASSERT_TRUE(app.idle());
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("Save changes?"), std::string::npos) << tree;
        EXPECT_EQ(app.quit(10), 0) << "the program ends by itself while the question shows";
    }
    EXPECT_EQ(bodyOf(away + "/Letter.docx"), bodyOf(letter)) << "the moved file never received anything";
    auto kept = bodyOf(workingCopy(home.path()));
    EXPECT_NE(kept.find("Zebra"), std::string::npos);
    EXPECT_NE(kept.find("Quagga"), std::string::npos) << "quitting saved the typing made since the Save";

    std::filesystem::rename(away, folder);
    AutomatedProgram app(program, home.path());
    auto tree = app.treeHolding("\"page0\"");
    ASSERT_NE(tree.find("\"documentScreen\""), std::string::npos) << "the document is reopened at launch: " << tree;
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(tree.find("File could not be saved"), std::string::npos) << tree;
    auto saved = bodyOf(file);
    EXPECT_NE(saved.find("Zebra"), std::string::npos);
    EXPECT_NE(saved.find("Quagga"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
