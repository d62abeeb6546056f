#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

// Whether a label reading exactly text shows now.
bool showsLabel(AutomatedProgram& app, const std::string& text)
{
    bool found = false;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"], [&](const nlohmann::json& node) {
        found = found || (node.contains("label") && node["label"] == text);
    });
    return found;
}

bool ok(const nlohmann::json& answer)
{
    return answer["ok"] == true;
}

// In the open save dialog: the Documents folder and a new name typed over the proposed one.
bool chooseName(AutomatedProgram& app, const std::string& name)
{
    return app.tap({{"label", "Device Files"}}) && app.idle() && app.tap({{"id", "textField"}})
        && ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})) && ok(app.send({{"cmd", "type"}, {"text", name}}))
        && app.tap({{"id", "saveButton"}}) && app.idle();
}

// Each question says which document or file it is about, on a line under its
// own words: "Save changes?" names the open document; Save As and Rename onto
// a name that is taken name the file that is there.
TEST(NamedQuestionsTest, SaveChangesAndFileAlreadyExistsNameTheirFiles)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Quarterly Plan.txt")) << "alpha\n";
    std::ofstream(home.file("Documents/Taken.txt")) << "kept\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Quarterly Plan.txt"));
    ASSERT_TRUE(app.type("Zed "));
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_NE(app.treeHolding("Save changes?").find("Save changes?"), std::string::npos);
    ASSERT_TRUE(app.idle());
    EXPECT_TRUE(showsLabel(app,
        "The document has changes that have not been saved.\n\nDocument: Quarterly Plan.txt"))
        << app.send({{"cmd", "tree"}}).dump();
    ASSERT_TRUE(app.tap({{"label", "Cancel"}}) && app.idle());

    ASSERT_TRUE(app.tap({{"id", "saveAsButton"}}));
    ASSERT_TRUE(app.waitForShown("textFieldLabel")) << "the Save As picker did not open";
    ASSERT_TRUE(chooseName(app, "Taken"));
    ASSERT_NE(app.treeHolding("File already exists").find("File already exists"), std::string::npos);
    EXPECT_TRUE(showsLabel(app, "Overwrite existing file or cancel the operation?\n\nFile: Taken.txt"))
        << app.send({{"cmd", "tree"}}).dump();
    ASSERT_TRUE(app.tap({{"label", "Cancel"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "cancelButton"}}));
    ASSERT_TRUE(app.waitForShown("textFieldLabel", false));

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_NE(app.treeHolding("Save changes?").find("Save changes?"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Discard"}}));
    ASSERT_TRUE(app.waitForShown("page0", false));

    // Rename from the preview onto the taken name is refused, naming it.
    ASSERT_TRUE(app.tap({{"label", "Quarterly Plan.txt"}}) && app.waitForShown("previewPage0"));
    ASSERT_TRUE(app.tap({{"id", "renameButton"}}) && app.idle());
    ASSERT_TRUE(chooseName(app, "Taken"));
    ASSERT_NE(app.treeHolding("File already exists").find("File already exists"), std::string::npos);
    EXPECT_TRUE(showsLabel(app, "Cannot complete requested operation\n\nFile: Taken.txt"))
        << app.send({{"cmd", "tree"}}).dump();
    ASSERT_TRUE(app.tap({{"label", "Continue"}}) && app.idle());
    EXPECT_EQ(readFile(home.file("Documents/Taken.txt")), "kept\n");
    EXPECT_EQ(readFile(home.file("Documents/Quarterly Plan.txt")), "alpha\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
