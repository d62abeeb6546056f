#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

std::string read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    std::string before = read(original);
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
    EXPECT_EQ(read(original), before) << "the user's original is untouched";
    auto tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"documentScreen\""), std::string::npos) << "the handed-in file was opened: " << tree;
    EXPECT_EQ(app.stop(), 0);
    EXPECT_EQ(read(original), before);
}

}  // namespace
}  // namespace orvanta::test
