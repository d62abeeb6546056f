#include "e2e/AutomatedProgram.h"
#include "e2e/DropboxSignIn.h"
#include "e2e/GoogleDriveSignIn.h"

#include "services/dropbox/FakeDropboxService.h"
#include "services/google/FakeGoogleDriveService.h"
#include "services/google/FakeGoogleTokenEndpoint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

// A sub-folder whose listing fails says why, in Drive's words, instead of
// showing as empty, and offers to try again; trying again lists it.
TEST(CloudListingTest, AFailingSubFolderIsToldAndCanBeTriedAgain)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    drive.add("f1", { "Projects", "application/vnd.google-apps.folder", "root", "", false });
    drive.add("p1", { "Plan.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "f1",
                        "plan" });
    configureDrive(home, google, drive, FakeHttpServer::unusedPort());
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Google Drive"));
    ASSERT_TRUE(approveSignIn(browser, google));
    ASSERT_NE(app.treeHolding("Projects").find("Projects"), std::string::npos);

    FakeGoogleDriveService::Fault refused;
    refused.status = 403;
    refused.reason = "insufficientFilePermissions";
    refused.message = "The user does not have sufficient permissions for this file.";
    drive.failNext(refused);
    ASSERT_TRUE(app.idle() && app.tap("Projects"));
    auto tree = app.treeHolding("sufficient permissions");
    EXPECT_NE(tree.find("The user does not have sufficient permissions for this file."), std::string::npos) << tree;
    EXPECT_NE(tree.find("Try Again"), std::string::npos) << tree;

    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Try Again" } }));
    tree = app.treeHolding("Plan.docx");
    EXPECT_NE(tree.find("Plan.docx"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("sufficient permissions"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test

namespace orvanta::test {
namespace {

// The access token runs out and the first refresh meets the token endpoint's
// own trouble (503): the refresh is tried again like any request, and the
// folder lists without a word about signing in.
TEST(CloudListingTest, ARefreshAnswered503OnceIsTriedAgain)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/report.docx", "content");
    configureDropbox(home, dropbox);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_NE(app.treeHolding("report.docx").find("report.docx"), std::string::npos);
    const auto refreshes = dropbox.server.requestCount("/oauth2/token");

    dropbox.addFile("/later.docx", "content");
    dropbox.inject("files/list_folder", FakeDropboxService::Fault::expiredToken());
    dropbox.troubleTokenEndpoint(1);
    ASSERT_TRUE(app.idle());
    ASSERT_EQ(app.send({ { "cmd", "pull" }, { "target", "report.docx" } })["ok"], true);
    auto tree = app.treeHolding("later.docx");
    EXPECT_NE(tree.find("later.docx"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Signed out"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"Error\""), std::string::npos) << tree;
    EXPECT_EQ(dropbox.server.requestCount("/oauth2/token"), refreshes + 2) << "the refresh, and once more";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
