#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// The documents directly in the folder (none when it is gone).
std::vector<std::string> documentsIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (entry.path().extension() == ".docx")
            found.push_back(entry.path().string());
    }
    return found;
}

// The list of documents cannot be written (its folder refuses an ordinary
// user): the user is told so once, with the reason, and the document is
// edited all the same. The archive never names that working copy, yet the
// next launches keep it: in place while nothing can be moved, then in a
// recovered folder of the database.
TEST(UnwritableFileDatabaseTest, TheArchiveMadeUnwritableKeepsThePendingEditThroughRelaunches)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), home.file("Documents/Letter.docx"));
    std::string database = home.file("Library/Application Support/fileDatabase");
    auto user = AutomatedProgram::unprivilegedUser();
    auto giveHome = [&] {
        if (!user)
            return;
        ASSERT_EQ(::chown(home.path().c_str(), *user, *user), 0);
        for (const auto& entry : fs::recursive_directory_iterator(home.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), *user, *user), 0) << entry.path();
    };
    giveHome();
    {
        AutomatedProgram first(program, home.path(), {}, user);
        ASSERT_TRUE(first.idle());
    }
    fs::permissions(database, fs::perms(0555));

    {
        AutomatedProgram app(program, home.path(), {}, user);
        ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle());
        ASSERT_TRUE(app.tap({{"label", "Letter.docx"}}));
        auto tree = app.treeHolding("could not be saved");
        EXPECT_NE(tree.find("Your list of documents could not be saved: You do not have permission to write there."),
            std::string::npos)
            << tree;
        ASSERT_TRUE(app.idle() && app.tap({{"label", "OK"}}) && app.idle());
        tree = app.treeHolding("\"previewPage0\"");
        ASSERT_NE(tree.find("\"previewPage0\""), std::string::npos) << tree;
        ASSERT_TRUE(app.idle() && app.tap({{"id", "previewPage0"}}));
        tree = app.treeHolding("\"page0\"");
        ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
        ASSERT_TRUE(app.idle() && app.tap({{"id", "page0"}}));
        ASSERT_EQ(app.send({{"cmd", "type"}, {"text", "Zebra"}})["ok"], true);
        ASSERT_TRUE(app.idle());
        tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("could not be saved"), std::string::npos) << "told once: " << tree;
        EXPECT_EQ(app.stop(), 0);
    }
    EXPECT_FALSE(fs::exists(database + "/dictionary"));
    auto copies = documentsIn(database + "/files");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(documentBody(copies[0]).find("Zebra"), std::string::npos) << "quitting saved the typing";

    // Nothing can be moved out of the way yet: the working copy stays put.
    {
        AutomatedProgram app(program, home.path(), {}, user);
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
    }
    EXPECT_EQ(documentsIn(database + "/files"), copies);
    EXPECT_NE(documentBody(copies[0]).find("Zebra"), std::string::npos);

    // With the folder writable again it is set aside, edit and all.
    fs::permissions(database, fs::perms(0755));
    {
        AutomatedProgram app(program, home.path(), {}, user);
        ASSERT_TRUE(app.idle());
        EXPECT_EQ(app.stop(), 0);
    }
    EXPECT_TRUE(documentsIn(database + "/files").empty());
    std::vector<std::string> recovered;
    for (const auto& entry : fs::directory_iterator(database)) {
        if (entry.path().filename().string().starts_with("recovered-"))
            for (const auto& copy : documentsIn(entry.path().string()))
                recovered.push_back(copy);
    }
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(fs::path(recovered[0]).filename(), fs::path(copies[0]).filename());
    EXPECT_NE(documentBody(recovered[0]).find("Zebra"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
