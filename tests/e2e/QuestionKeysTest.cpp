#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

bool key(AutomatedProgram& app, const std::string& name)
{
    return app.send({{"cmd", "key"}, {"key", name}})["ok"] == true;
}

// The keyboard answers the document screen's questions as a desktop's does:
// Escape closes the Save As picker as its Cancel, and Return answers "Save
// changes?" with Save, which writes the document and closes it.
TEST(QuestionKeysTest, EscapeCancelsTheSavePickerAndReturnSavesAtSaveChanges)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto notes = home.file("Documents/Notes.txt");
    std::ofstream(notes) << "alpha\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Notes.txt"));
    ASSERT_TRUE(app.type("Zed "));
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "saveAsButton"}}));
    ASSERT_TRUE(app.waitForShown("textFieldLabel")) << "the Save As picker did not open";
    ASSERT_TRUE(key(app, "Escape"));
    EXPECT_TRUE(app.waitForShown("textFieldLabel", false)) << "Escape left the Save As picker open";
    EXPECT_TRUE(app.shows("documentScreen"));

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_NE(app.treeHolding("Save changes?").find("Save changes?"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(key(app, "Return"));
    EXPECT_TRUE(app.waitForShown("documentScreen", false)) << "Return did not answer the question";
    std::string saved = readFile(notes);
    // The office writes text files with a byte order mark.
    if (saved.rfind("\xEF\xBB\xBF", 0) == 0)
        saved.erase(0, 3);
    EXPECT_EQ(saved, "Zed alpha\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
