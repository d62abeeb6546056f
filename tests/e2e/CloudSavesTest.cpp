#include "e2e/AutomatedProgram.h"
#include "e2e/DropboxSignIn.h"
#include "e2e/StandInBrowser.h"
#include "e2e/GoogleDriveSignIn.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "services/box/FakeBoxService.h"
#include "services/dropbox/FakeDropboxService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

bool ok(const nlohmann::json& answer)
{
    return answer.is_object() && answer.value("ok", false);
}

// The text of the document a service holds, read from its bytes.
std::string documentText(const TemporaryFolder& home, const std::string& bytes)
{
    const auto path = home.file("held.docx");
    std::ofstream(path, std::ios::binary) << bytes;
    return readZipEntry(path, "word/document.xml").value_or("");
}

// Opens the listed document on its first page, ready for typing.
void openForTyping(AutomatedProgram& app, const std::string& name)
{
    ASSERT_NE(app.treeHolding(name).find(name), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap({ { "label", name } }));
    ASSERT_NE(app.treeHolding("\"previewPage0\"").find("\"previewPage0\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "previewPage0" } }));
    ASSERT_NE(app.treeHolding("\"page0\"").find("\"page0\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "page0" } }));
}

// The first save's answer is late; meanwhile the user types more and saves
// again. The second save waits for the first and then sends the newest
// document, so the service ends with what the user saw last, and the user's
// own first save is not told as a change on the service.
TEST(CloudSavesTest, OverlappingSavesEndWithTheNewestTyping)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/Letter.docx", readFile(AutomatedProgram::builtInDocument("document-letter.docx")));
    configureDropbox(home, dropbox);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    openForTyping(app, "Letter.docx");

    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Alpha" } })));
    ASSERT_TRUE(app.idle());
    dropbox.inject("files/upload", FakeDropboxService::Fault::stall());
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
    for (int i = 0; i < 400 && dropbox.stalledAnswers() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(dropbox.stalledAnswers(), 1) << "the first save's answer is on its way";

    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Beta" } })));
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
    app.send({ { "cmd", "wait" }, { "seconds", 1 } });
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload"), 1u) << "the second save waits for the first";

    dropbox.releaseStalls();
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload"), 2u);
    const auto text = documentText(home, dropbox.item("/Letter.docx")->content);
    EXPECT_NE(text.find("Beta"), std::string::npos) << "the newest typing reached Dropbox";
    EXPECT_NE(text.find("Alpha"), std::string::npos);
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("changed on the service"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("could not be saved"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// The user withdraws the app's access on Dropbox while a document is open:
// the save keeps the typing, says it could not be copied and offers Sign In;
// signed in again, the typing reaches Dropbox.
TEST(CloudSavesTest, ASaveRefusedForTheSignInOffersSignInAndKeepsTheTyping)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/Letter.docx", readFile(AutomatedProgram::builtInDocument("document-letter.docx")));
    configureDropbox(home, dropbox);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    openForTyping(app, "Letter.docx");
    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Zebra" } })));
    ASSERT_TRUE(app.idle());

    dropbox.revoke();
    browser.forget();
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.treeHolding("File could not be saved");
    EXPECT_NE(tree.find("File could not be saved"), std::string::npos) << tree;
    ASSERT_NE(tree.find("\"Sign In\""), std::string::npos) << tree;

    ASSERT_TRUE(app.tap({ { "label", "Sign In" } }));
    ASSERT_TRUE(browser.approve());
    ASSERT_TRUE(app.idle());
    EXPECT_NE(documentText(home, dropbox.item("/Letter.docx")->content).find("Zebra"), std::string::npos)
        << app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(app.stop(), 0);
}

// A Google document (its name without an extension) opens, takes typing and
// is saved back into the same Google document through Drive's import: it
// stays a Google document with the same id, and holds the typing.
TEST(CloudSavesTest, AGoogleDocumentIsSavedBackIntoItself)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    FakeGoogleTokenEndpoint google;
    google.accessToken = FakeGoogleDriveService::AccessToken;
    FakeGoogleDriveService drive;
    drive.add("g1", { "Budget", "application/vnd.google-apps.document", "root",
                        readFile(AutomatedProgram::builtInDocument("document-letter.docx")), false });
    configureDrive(home, google, drive, FakeHttpServer::unusedPort());
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Google Drive"));
    ASSERT_TRUE(approveSignIn(browser, google));
    openForTyping(app, "Budget");

    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Zebra" } })));
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("could not be saved"), std::string::npos) << tree;
    ASSERT_TRUE(drive.item("g1"));
    EXPECT_EQ(drive.item("g1")->mimeType, "application/vnd.google-apps.document");
    EXPECT_EQ(drive.item("g1")->name, "Budget");
    EXPECT_EQ(drive.imports(), 1);
    EXPECT_NE(documentText(home, drive.item("g1")->content).find("Zebra"), std::string::npos);
    EXPECT_EQ(drive.itemsNamed("Budget"), 1u);
    EXPECT_EQ(app.stop(), 0);
}

// A Box download that ends early (the answer whole as HTTP goes, but shorter
// than the file Box lists) is told as a failed download and never opened, so
// no later save can cut the file on Box short; the next try opens it whole.
TEST(CloudSavesTest, AShortDownloadIsNeverOpened)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    FakeBoxService box;
    const auto letter = readFile(AutomatedProgram::builtInDocument("document-letter.docx"));
    const auto id = box.addFile("0", "Letter.docx", letter);
    fs::create_directories(home.path() + "/Config");
    std::ofstream(home.path() + "/Config/services.json") << nlohmann::json { { "box",
        { { "clientId", FakeBoxService::ClientId }, { "clientSecret", FakeBoxService::ClientSecret },
            { "authorizeUrl", box.endpoints().authorizeUrl }, { "apiUrl", box.endpoints().apiUrl },
            { "uploadUrl", box.endpoints().uploadUrl }, { "redirectPort", FakeHttpServer::unusedPort() } } } }
                                                                .dump();
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle() && app.tap("Box"));
    auto page = browser.openedPage();
    ASSERT_TRUE(page && StandInBrowser::approve(*page, "good-code"));
    ASSERT_NE(app.treeHolding("Letter.docx").find("Letter.docx"), std::string::npos);

    box.inject("content", FakeBoxService::Fault::halfContent());
    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Letter.docx" } }));
    auto tree = app.treeHolding("Download failed");
    EXPECT_NE(tree.find("Download failed"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("previewPage0"), std::string::npos) << "nothing opened: " << tree;
    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Dismiss" } }));

    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Letter.docx" } }));
    EXPECT_NE(app.treeHolding("\"previewPage0\"").find("\"previewPage0\""), std::string::npos);
    EXPECT_EQ(box.item(id)->content == letter, true) << "the file on Box is untouched";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
