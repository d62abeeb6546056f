#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

class BackgroundSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        program = AutomatedProgram::builtProgram("orvanta");
        if (auto missing = AutomatedProgram::missingForOfficeTest(program))
            GTEST_SKIP() << *missing;
        std::filesystem::create_directories(home.file("Documents"));
        std::ofstream(notes) << "alpha\n";
    }

    std::string program;
    TemporaryFolder home;
    std::string notes = home.file("Documents/Notes.txt");
};

// Typing, going to the background (the save starts), coming back and typing
// again at once, then quitting: the second word is saved too, and after a
// relaunch the document comes back with both words and Save writes them.
TEST_F(BackgroundSaveTest, TypingWhileTheBackgroundSaveRunsSurvivesQuitAndRelaunch)
{
    {
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.openDocument("Notes.txt"));
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(app.type("Zebra "));
        ASSERT_TRUE(app.idle());
        ASSERT_EQ(app.send({{"cmd", "background"}})["ok"], true);
        ASSERT_EQ(app.send({{"cmd", "foreground"}})["ok"], true);
        ASSERT_TRUE(app.type("Quagga "));
        // The background save ends here, after the second word was taken.
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.quit(10), 0);
    }
    auto kept = readFile(workingCopy(home.path()));
    EXPECT_NE(kept.find("Zebra"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Quagga"), std::string::npos) << "quitting saved the word typed during the save: " << kept;
    EXPECT_EQ(readFile(notes), "alpha\n") << "nothing reached the user's file without a Save";

    AutomatedProgram app(program, home.path());
    auto tree = app.treeHolding("\"page0\"");
    ASSERT_NE(tree.find("\"documentScreen\""), std::string::npos) << "the document is reopened at launch: " << tree;
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}));
    ASSERT_TRUE(app.idle());
    auto saved = readFile(notes);
    EXPECT_NE(saved.find("Zebra"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Quagga"), std::string::npos) << saved;
    EXPECT_EQ(app.stop(), 0);
}

// The document on the document screen when the program dies reopens at the
// next launch although it was not changed, and Done closes it without a
// question; one only shown in the preview does not open in the editor.
TEST_F(BackgroundSaveTest, TheDocumentOnScreenAtACrashReopensAndAPreviewDoesNot)
{
    for (bool inEditor : { true, false }) {
        SCOPED_TRACE(inEditor ? "on the document screen" : "in the preview");
        {
            AutomatedProgram app(program, home.path());
            ASSERT_TRUE(inEditor ? app.openDocument("Notes.txt") : app.openPreview("Notes.txt"));
            app.crash();
        }
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.idle());
        auto tree = inEditor ? app.treeHolding("\"page0\"") : app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("\"documentScreen\"") != std::string::npos, inEditor) << tree;
        if (inEditor) {
            ASSERT_TRUE(app.idle());
            ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
            ASSERT_TRUE(app.idle());
            tree = app.send({{"cmd", "tree"}}).dump();
            EXPECT_EQ(tree.find("Save changes?"), std::string::npos) << "nothing was changed: " << tree;
            EXPECT_EQ(tree.find("\"documentScreen\""), std::string::npos) << tree;
        }
        EXPECT_EQ(app.stop(), 0);
        EXPECT_EQ(readFile(notes), "alpha\n");
    }
}

}  // namespace
}  // namespace orvanta::test
