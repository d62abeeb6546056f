#include "e2e/AutomatedProgram.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

using nlohmann::json;

bool ok(const json& answer)
{
    return answer.value("ok", false);
}

// Send by E-mail on a computer where the desktop's mail helper fails: the
// window says why, naming the file, instead of closing the sheet without a word.
TEST(TellingAndAskingTest, AFailedEmailSaysWhyInTheWindow)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    TemporaryFolder helpers;
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Notes.txt")) << "notes\n";
    // A mail helper that finds no mail program, as xdg-email does on a desktop without one.
    std::ofstream(helpers.file("xdg-email")) << "#!/bin/sh\necho \"xdg-email: no method available\" >&2\nexit 3\n";
    std::filesystem::permissions(helpers.file("xdg-email"), std::filesystem::perms::owner_all);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (helpers.path() + ":" + path).c_str(), 1);
    AutomatedProgram app(program, home.path());
    setenv("PATH", path.c_str(), 1);

    ASSERT_TRUE(app.openDocument("Notes.txt"));
    ASSERT_TRUE(app.tap({{"id", "shareButton"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"label", "Send by E-mail"}}));
    auto tree = app.treeHolding("Notes.txt was not sent");
    EXPECT_NE(tree.find("No e-mail program is set up on this computer."), std::string::npos) << tree;
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})) && app.idle());
    EXPECT_TRUE(app.shows("documentScreen"));
    EXPECT_EQ(app.stop(), 0);
}

// A new support request asks for an e-mail address first: "abc" is refused
// and asked for again, a real address is kept, and typing then goes straight
// into the request's description.
TEST(TellingAndAskingTest, ANewRequestRefusesANonAddressThenTakesTheDescription)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({{"id", "supportButton"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "createTicketButton"}}) && app.idle());
    ASSERT_NE(app.treeHolding("Email address").find("Email address"), std::string::npos);
    ASSERT_TRUE(app.type("abc"));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})) && app.idle());
    auto tree = app.treeHolding("is not an e-mail address");
    ASSERT_NE(tree.find("\u201cabc\u201d is not an e-mail address"), std::string::npos) << tree;
    EXPECT_FALSE(app.shows("requestCreation"));

    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
    ASSERT_TRUE(app.type("me@example.com"));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})));
    ASSERT_TRUE(app.waitForShown("requestCreation"));
    ASSERT_TRUE(app.type("Please help")) << "nothing took the typing after the prompt";
    bool described = false;
    AutomatedProgram::visitShown(app.send({{"cmd", "tree"}})["tree"], [&](const json& n) {
        if (n["id"] == "descriptionField")
            described = n["label"] == "Please help";
    });
    EXPECT_TRUE(described) << "the typing went into the description";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
