#include "e2e/AutomatedProgram.h"
#include "e2e/DropboxSignIn.h"
#include "e2e/GoogleDriveSignIn.h"

#include "services/dropbox/FakeDropboxService.h"
#include "services/google/FakeGoogleDriveService.h"
#include "services/google/FakeGoogleTokenEndpoint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

bool ok(const nlohmann::json& answer)
{
    return answer.is_object() && answer.value("ok", false);
}

// Renames the row's file through its Rename action, into the top folder of
// the place; an empty name keeps the one the dialog offers.
void rename(AutomatedProgram& app, const std::string& row, const std::string& place, const std::string& name)
{
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(ok(app.send({ { "cmd", "swipe" }, { "target", row }, { "direction", "left" } })));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({ { "id", "renameButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap(place));
    ASSERT_TRUE(app.idle());
    if (!name.empty()) {
        ASSERT_TRUE(app.tap({ { "id", "textField" } }));
        ASSERT_TRUE(ok(app.send({ { "cmd", "key" }, { "key", "Ctrl+A" } })));
        ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", name } })));
    }
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
    ASSERT_TRUE(app.idle());
}

// On Dropbox a rename that keeps the name leaves the file alone without a
// request, and one that changes only the case of its letters renames the same
// file: nothing is uploaded or deleted, and its content stays.
TEST(CloudRenameTest, DropboxSameNameAndCaseOnlyRenamesKeepTheFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/Report.docx", "the report");
    const auto id = dropbox.item("/Report.docx")->id;
    configureDropbox(home, dropbox);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_NE(app.treeHolding("Report.docx").find("Report.docx"), std::string::npos);

    rename(app, "Report.docx", "Dropbox", "");
    ASSERT_TRUE(dropbox.item("/Report.docx"));
    EXPECT_EQ(dropbox.item("/Report.docx")->content, "the report");
    EXPECT_EQ(dropbox.moves(), 0);

    rename(app, "Report.docx", "Dropbox", "report");
    EXPECT_EQ(dropbox.paths(), (std::vector<std::string> { "", "/report.docx" }));
    EXPECT_EQ(dropbox.item("/report.docx")->id, id);
    EXPECT_EQ(dropbox.item("/report.docx")->content, "the report");
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload"), 0u);
    EXPECT_EQ(dropbox.server.requestCount("/2/files/delete_v2"), 0u);
    auto tree = app.treeHolding("report.docx");
    EXPECT_EQ(tree.find("Could not rename"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// A Google document renamed on Drive stays the same Google document (the
// same id, so its sharing, comments and history stay); nothing is uploaded
// or deleted.
TEST(CloudRenameTest, AGoogleDocumentRenamedStaysTheSameDocument)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    drive.add("g1", { "Budget", "application/vnd.google-apps.document", "root", "budget", false });
    configureDrive(home, google, drive, FakeHttpServer::unusedPort());
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Google Drive"));
    ASSERT_TRUE(approveSignIn(browser, google));
    ASSERT_NE(app.treeHolding("Budget").find("Budget"), std::string::npos);

    rename(app, "Budget", "Google Drive", "Budget 2026");
    ASSERT_TRUE(drive.item("g1")) << "the document is never deleted";
    EXPECT_EQ(drive.item("g1")->name, "Budget 2026");
    EXPECT_EQ(drive.item("g1")->mimeType, "application/vnd.google-apps.document");
    EXPECT_EQ(drive.item("g1")->content, "budget");
    EXPECT_EQ(drive.itemsNamed("Budget 2026"), 1u);
    EXPECT_EQ(drive.server.requestCount("/upload/drive/v3/files"), 0u);
    EXPECT_NE(app.treeHolding("Budget 2026").find("Budget 2026"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test

namespace orvanta::test {
namespace {

// Copying a device file onto a name a Drive folder already holds is refused
// with a word, as on the device, instead of making a silent twin.
TEST(CloudCopyTest, ACopyOntoANameInUseOnDriveIsRefused)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    drive.add("w1", { "Report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "root",
                        "theirs" });
    configureDrive(home, google, drive, FakeHttpServer::unusedPort());
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Report.docx")) << "mine";
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Device Files"));
    ASSERT_NE(app.treeHolding("Report.docx").find("Report.docx"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(ok(app.send({ { "cmd", "swipe" }, { "target", "Report.docx" }, { "direction", "left" } })));
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "copyButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap("Google Drive"));
    ASSERT_TRUE(approveSignIn(browser, google));
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_NE(tree.find("Could not copy"), std::string::npos) << tree;
    EXPECT_NE(tree.find("already there"), std::string::npos) << tree;
    EXPECT_EQ(drive.itemsNamed("Report.docx"), 1u);
    EXPECT_EQ(drive.item("w1")->content, "theirs");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
