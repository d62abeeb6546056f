#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

using nlohmann::json;

bool key(AutomatedProgram& app, const std::string& name)
{
    return app.send({{"cmd", "key"}, {"key", name}})["ok"] == true;
}

// The label and identifier of the view the tree marks as focused.
std::string focused(AutomatedProgram& app)
{
    std::string found;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}})["tree"], [&](const json& n) {
        if (n.value("focused", false))
            found = n["label"].get<std::string>() + " #" + n["id"].get<std::string>();
    });
    return found;
}

// Presses the key until the focus is on a view whose label or identifier holds the text.
bool moveFocusTo(AutomatedProgram& app, const std::string& text, const std::string& with = "Tab")
{
    for (int i = 0; i < 20; ++i) {
        if (!key(app, with))
            return false;
        if (focused(app).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Without the mouse: Tab to the storage places, Return opens one, Down and
// Return open the file's preview, Tab and Return open the document, and the
// "Save changes?" question is answered with its second button, Discard.
TEST(KeyboardOnlyTest, AFileOpensAndAQuestionIsAnsweredWithItsSecondButton)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Aardvark.txt")) << "first\n";
    std::ofstream(home.file("Documents/Notes.txt")) << "alpha\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(moveFocusTo(app, "Device Files")) << "Tab never reached the storage places";
    ASSERT_TRUE(key(app, "Return") && app.idle());
    ASSERT_TRUE(key(app, "Down"));
    EXPECT_NE(focused(app).find("Notes"), std::string::npos) << "Down moves to the next file";
    ASSERT_TRUE(key(app, "Return"));
    ASSERT_TRUE(app.waitForShown("previewPage0")) << "Return did not open the preview";
    // The device place goes by one name: the list's, the breadcrumb's and the preview's path.
    auto preview = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(preview.find("Device Files/Notes.txt"), std::string::npos) << preview;
    EXPECT_EQ(preview.find("Storage"), std::string::npos) << preview;
    ASSERT_TRUE(moveFocusTo(app, "previewPage0"));
    ASSERT_TRUE(key(app, "Return"));
    ASSERT_TRUE(app.waitForShown("documentScreen")) << "Return did not open the document";

    ASSERT_TRUE(app.type("Zed "));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(moveFocusTo(app, "doneButton", "Ctrl+Tab")) << "Ctrl+Tab never left the document for its buttons";
    ASSERT_TRUE(key(app, "Return"));
    ASSERT_NE(app.treeHolding("Save changes?").find("Save changes?"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(key(app, "Down"));
    EXPECT_EQ(focused(app).rfind("Save #", 0), 0u) << focused(app);
    ASSERT_TRUE(key(app, "Down"));
    EXPECT_EQ(focused(app).rfind("Discard #", 0), 0u) << focused(app);
    ASSERT_TRUE(key(app, "Return"));
    EXPECT_TRUE(app.waitForShown("documentScreen", false)) << "Discard did not close the document";
    EXPECT_EQ(readFile(home.file("Documents/Notes.txt")), "alpha\n") << "Discard kept the file as it was";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
