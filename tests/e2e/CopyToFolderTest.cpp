#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

// The text, without the byte order mark the office writes text files with.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

bool ok(const nlohmann::json& answer)
{
    return answer.value("ok", false);
}

// Share's Copy to Folder on the document screen: a folder that is not there
// is named in an alert and the sheet stays; a name already taken is asked
// about, Return keeps the file there, and Replace writes the copy over it and
// says where the copy is.
TEST(CopyToFolderTest, AMissingFolderIsToldAndATakenNameIsAskedAbout)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    std::filesystem::create_directories(home.file("Out"));
    std::ofstream(home.file("Documents/Notes.txt")) << "new notes\n";
    std::ofstream(home.file("Out/Notes.txt")) << "old notes\n";
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Notes.txt"));
    ASSERT_TRUE(app.tap({{"id", "shareButton"}}) && app.idle());

    auto copyInto = [&](const std::string& folder) {
        ASSERT_TRUE(app.tap({{"id", "shareFolder"}}));
        ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
        ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", folder}})));
        ASSERT_TRUE(app.tap({{"label", "Copy to Folder"}}) && app.idle());
    };

    copyInto(home.file("Nowhere"));
    auto tree = app.treeHolding("There is no folder");
    EXPECT_NE(tree.find("There is no folder " + home.file("Nowhere")), std::string::npos) << tree;
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})) && app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("Copy to Folder"), std::string::npos) << "the sheet stays for another try";

    copyInto(home.file("Out"));
    tree = app.treeHolding("Replace Notes.txt?");
    ASSERT_NE(tree.find("Replace Notes.txt?"), std::string::npos) << tree;
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})) && app.idle());
    EXPECT_EQ(readFile(home.file("Out/Notes.txt")), "old notes\n") << "Return is Cancel: the file stays";

    ASSERT_TRUE(app.tap({{"label", "Copy to Folder"}}) && app.idle());
    ASSERT_NE(app.treeHolding("Replace Notes.txt?").find("Replace Notes.txt?"), std::string::npos);
    ASSERT_TRUE(app.tap({{"label", "Replace"}}) && app.idle());
    EXPECT_EQ(readFile(home.file("Out/Notes.txt")), "new notes\n");
    tree = app.treeHolding("Copied Notes.txt");
    EXPECT_NE(tree.find("The copy is in " + home.file("Out") + "."), std::string::npos) << "a copy made says so: " << tree;
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})) && app.idle());
    EXPECT_EQ(app.send({{"cmd", "tree"}}).dump().find("Copy to Folder"), std::string::npos) << "the sheet closed";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
