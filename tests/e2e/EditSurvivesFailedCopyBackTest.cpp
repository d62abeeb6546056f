#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta::test {
namespace {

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
        ASSERT_TRUE(app.openDocument("Letters/Letter.docx"));
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(app.type("Zebra"));
        ASSERT_TRUE(app.idle());

        std::filesystem::rename(folder, away);
        ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
        ASSERT_TRUE(app.idle());
        auto tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("File could not be saved"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Device Files/Letters/Letter.docx"), std::string::npos) << tree;
        EXPECT_NE(tree.find("Orvanta keeps them"), std::string::npos) << tree;
        ASSERT_TRUE(app.tap({{"label", "Dismiss"}}));
        ASSERT_TRUE(app.idle());

        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(app.type("Quagga"));
        ASSERT_TRUE(app.idle());
        ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
        ASSERT_TRUE(app.idle());
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_NE(tree.find("Save changes?"), std::string::npos) << tree;
        EXPECT_EQ(app.quit(10), 0) << "the program ends by itself while the question shows";
    }
    EXPECT_EQ(documentBody(away + "/Letter.docx"), documentBody(letter)) << "the moved file never received anything";
    auto kept = documentBody(workingCopy(home.path()));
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
    auto saved = documentBody(file);
    EXPECT_NE(saved.find("Zebra"), std::string::npos);
    EXPECT_NE(saved.find("Quagga"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
