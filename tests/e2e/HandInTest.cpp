#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

// A file URL given to the program is a file handed in: it opens from a copy in
// the inbox and the user's original, outside the program's home, stays as it
// was. A URL that is not a file is refused.
TEST(HandInTest, AFileUrlOpensFromACopyAndLeavesTheOriginal)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    TemporaryFolder elsewhere;
    auto letter = AutomatedProgram::builtInDocument("document-letter.docx");
    std::string original = elsewhere.file("Report.docx");
    std::filesystem::copy_file(letter, original);
    std::string before = readFile(original);
    ASSERT_FALSE(before.empty());

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    auto refused = app.send({{"cmd", "url"}, {"url", "https://example.com/Report.docx"}});
    ASSERT_EQ(refused["ok"], true) << refused.dump();
    EXPECT_EQ(refused["handled"], false);

    auto answer = app.send({{"cmd", "url"}, {"url", "file://" + original}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    // The inbox copy leaves once the working copy is made from it.
    std::string inboxCopy = home.file("Documents/Inbox/Report.docx");
    for (int attempt = 0; attempt < 100 && std::filesystem::exists(inboxCopy); ++attempt)
        app.send({{"cmd", "wait"}, {"seconds", 0.2}}, 60);
    EXPECT_FALSE(std::filesystem::exists(inboxCopy));
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(readFile(original), before) << "the user's original is untouched";
    auto tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"documentScreen\""), std::string::npos) << "the handed-in file was opened: " << tree;
    EXPECT_EQ(app.stop(), 0);
    EXPECT_EQ(readFile(original), before);
}

bool shows(const nlohmann::json& tree, const std::string& key, const std::string& value)
{
    bool found = false;
    AutomatedProgram::visitShown(tree, [&](const nlohmann::json& node) {
        if (node.value(key, "") == value)
            found = true;
    });
    return found;
}

// A file handed in while the document's "Save changes?" is going away (Done,
// then Cancel) is asked about once it has gone, not dropped; after keeping
// the old document and leaving it with Done and Discard, the home screen shows.
TEST(HandInTest, AFileHandedInWhileAnAlertGoesAwayIsAskedAbout)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    TemporaryFolder elsewhere;
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Notes.txt")) << "alpha\n";
    std::ofstream(elsewhere.file("Other.txt")) << "other\n";

    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Notes.txt"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(app.type("Zebra"));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Cancel"}}));
    auto handed = app.send({{"cmd", "open"}, {"path", elsewhere.file("Other.txt")}});
    ASSERT_EQ(handed["ok"], true) << handed.dump();
    ASSERT_TRUE(app.idle());
    auto tree = app.send({{"cmd", "tree"}})["tree"];
    ASSERT_TRUE(shows(tree, "label", "Edit session in progress")) << tree.dump();
    EXPECT_NE(tree.dump().find("Unsaved changes: Notes.txt\\nNew document: Other.txt"), std::string::npos)
        << "the question names both documents: " << tree.dump();
    ASSERT_TRUE(app.tap({{"label", "Continue with existing edit session"}}));
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Discard"}}));
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}})["tree"];
    EXPECT_FALSE(shows(tree, "id", "documentScreen")) << tree.dump();
    EXPECT_TRUE(shows(tree, "id", "deviceFilesButton")) << "the home screen shows: " << tree.dump();
    EXPECT_FALSE(std::filesystem::exists(home.file("Documents/Inbox/Other.txt"))) << "the declined copy left the inbox";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
