#include "e2e/AutomatedProgram.h"
#include "e2e/GoogleDriveSignIn.h"
#include "e2e/StandInBrowser.h"

#include "platform/base/Url.h"
#include "services/google/FakeGoogleDriveService.h"
#include "services/google/FakeGoogleTokenEndpoint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

// Signed in to a Google Drive through the browser on the fixed redirect, with
// the client secret, the user is told in Drive's words why a folder cannot be
// listed.
TEST(GoogleDrivePlaceTest, SignsInAndTellsDriveFailuresInDrivesWords)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    drive.add("f1", { "Shared folder", "application/vnd.google-apps.folder", "root", "", false });

    const int port = FakeHttpServer::unusedPort();
    configureDrive(home, google, drive, port);
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Google Drive"));
    // The user approves on the consent page, which comes back to the fixed address.
    auto page = browser.openedPage();
    ASSERT_TRUE(page);
    const std::string redirect = page->queryValue("redirect_uri").value_or("");
    ASSERT_EQ(redirect, "http://127.0.0.1:" + std::to_string(port) + "/oauth2/callback");
    ASSERT_TRUE(StandInBrowser::approve(*page, google.grant(page->queryValue("code_challenge").value_or(""), redirect)));
    ASSERT_NE(app.treeHolding("Shared folder").find("Shared folder"), std::string::npos);
    EXPECT_EQ(google.server.lastRequest("/token")->param("client_secret"), FakeGoogleTokenEndpoint::ClientSecret);

    // Drive refuses the listing: pulling to refresh tells why, in Drive's words.
    FakeGoogleDriveService::Fault refused;
    refused.status = 403;
    refused.reason = "insufficientFilePermissions";
    refused.message = "The user does not have sufficient permissions for this file.";
    drive.failNext(refused);
    auto pulled = app.send({ { "cmd", "pull" }, { "target", "Shared folder" } });
    ASSERT_EQ(pulled["ok"], true) << pulled.dump();
    EXPECT_NE(app.treeHolding("sufficient permissions").find("The user does not have sufficient permissions for this file."),
        std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// A copy to Google Drive whose answer is lost after Drive made the file asks
// the upload's session what it holds, and is done with that one file, not a
// second of the same name.
TEST(GoogleDrivePlaceTest, ACopyWhoseAnswerWasLostLeavesOneFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    configureDrive(home, google, drive, FakeHttpServer::unusedPort());
    std::filesystem::create_directories(home.file("Documents"));
    std::ofstream(home.file("Documents/Notes.txt")) << "notes to keep\n";
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Device Files"));
    ASSERT_NE(app.treeHolding("Notes.txt").find("Notes.txt"), std::string::npos);
    ASSERT_TRUE(app.idle());
    auto swiped = app.send({ { "cmd", "swipe" }, { "target", "Notes.txt" }, { "direction", "left" } });
    ASSERT_EQ(swiped["ok"], true) << swiped.dump();
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "copyButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap("Google Drive"));
    ASSERT_TRUE(approveSignIn(browser, google));
    ASSERT_TRUE(app.idle());

    // Drive stores the content, and the answer breaks off on its way back.
    FakeGoogleDriveService::Fault lost;
    lost.status = 200;
    lost.truncate = true;
    lost.afterWork = true;
    lost.pathPrefix = "/upload/session/";
    drive.failNext(lost);
    // The upload's session is asked what it holds, and says the upload is
    // finished: the copy is done with the one file Drive made.
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("Could not copy"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"textField\""), std::string::npos) << "the copy closed its dialog: " << tree;
    EXPECT_EQ(drive.itemsNamed("Notes.txt"), 1u) << "one file, not two";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
