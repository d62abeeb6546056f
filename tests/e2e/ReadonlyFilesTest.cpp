#include "e2e/AutomatedProgram.h"

#include "platform/base/Bundle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvanta::test {
namespace {

// A template opened once reaches Recent; its preview refuses Delete with a
// message, and the template stays in the application's resources.
TEST(ReadonlyFilesTest, ATemplatesPreviewRefusesDelete)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    // The program gets a copy of the resources of its own, which a fault here
    // could damage without touching the build's.
    std::string resources = home.file("resources");
    std::filesystem::copy(platform::Bundle::mainBundle().resourcePath(), resources,
        std::filesystem::copy_options::recursive);
    std::string letter = resources + "/documents/document-letter.docx";
    ASSERT_TRUE(std::filesystem::exists(letter));
    setenv("ORVANTA_RESOURCES", resources.c_str(), 1);
    AutomatedProgram app(program, home.path());
    unsetenv("ORVANTA_RESOURCES");

    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "createButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "templatesButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "Letter.docx"}}));
    auto tree = app.treeHolding("\"doneButton\"");
    ASSERT_NE(tree.find("\"doneButton\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "recentButton"}}));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"label", "document-letter.docx"}}));
    tree = app.treeHolding("\"deleteButton\"");
    ASSERT_NE(tree.find("\"deleteButton\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap({{"id", "deleteButton"}}));
    ASSERT_TRUE(app.idle());
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("Cannot delete document-letter.docx"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Deleting file"), std::string::npos) << "no deletion is offered: " << tree;
    ASSERT_TRUE(app.tap({{"label", "OK"}}));
    ASSERT_TRUE(app.idle());
    EXPECT_TRUE(std::filesystem::exists(letter));
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_NE(tree.find("\"deleteButton\""), std::string::npos) << "the preview stays: " << tree;
    EXPECT_EQ(app.stop(), 0);
    EXPECT_TRUE(std::filesystem::exists(letter));
}

}  // namespace
}  // namespace orvanta::test
