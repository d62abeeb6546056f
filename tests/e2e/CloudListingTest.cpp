#include "e2e/AutomatedProgram.h"
#include "e2e/GoogleDriveSignIn.h"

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
