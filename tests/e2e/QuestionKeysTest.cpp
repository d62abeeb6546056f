#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

bool shows(AutomatedProgram& app, const std::string& id)
{
    bool found = false;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}}, 60)["tree"],
        [&](const nlohmann::json& node) { found = found || node.value("id", "") == id; });
    return found;
}

// Polls until the view shows (or, with shown false, is gone).
bool waitFor(AutomatedProgram& app, const std::string& id, bool shown = true)
{
    for (int attempt = 0; attempt < 120; ++attempt) {
        // Long answer timeouts: the office may be starting on the main thread.
        app.send({{"cmd", "wait"}, {"seconds", 0.25}}, 120);
        if (shows(app, id) == shown)
            return app.idle();
    }
    return false;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle() && app.tap({{"label", "Notes.txt"}}));
    ASSERT_TRUE(waitFor(app, "previewPage0"));
    ASSERT_TRUE(app.tap({{"id", "previewPage0"}}));
    ASSERT_TRUE(waitFor(app, "page0"));
    ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Zed "}})["ok"], true);
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "saveAsButton"}}));
    ASSERT_TRUE(waitFor(app, "textFieldLabel")) << "the Save As picker did not open";
    ASSERT_TRUE(key(app, "Escape"));
    EXPECT_TRUE(waitFor(app, "textFieldLabel", false)) << "Escape left the Save As picker open";
    EXPECT_TRUE(shows(app, "documentScreen"));

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_NE(app.treeHolding("Save changes?").find("Save changes?"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(key(app, "Return"));
    EXPECT_TRUE(waitFor(app, "documentScreen", false)) << "Return did not answer the question";
    std::string saved = readFile(notes);
    // The office writes text files with a byte order mark.
    if (saved.rfind("\xEF\xBB\xBF", 0) == 0)
        saved.erase(0, 3);
    EXPECT_EQ(saved, "Zed alpha\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
