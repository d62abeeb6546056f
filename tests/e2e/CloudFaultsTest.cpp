#include "e2e/AutomatedProgram.h"
#include "e2e/DropboxSignIn.h"
#include "e2e/HomeFiles.h"
#include "e2e/ZipEntry.h"

#include "services/dropbox/FakeDropboxService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

bool ok(const nlohmann::json& answer)
{
    return answer.is_object() && answer.value("ok", false);
}

// Copying a Dropbox file to Device Files, the user cancels while the download
// hangs halfway, then puts a file of that name there; when the service sends
// the rest afterwards, the user's file stays as it is and no partial download
// is left beside it.
TEST(CloudFaultsTest, ACancelledCopyWritesNothingWhenItsDownloadEndsLater)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/Report.pdf", std::string(256 * 1024, 'r'));
    configureDropbox(home, dropbox);
    fs::create_directories(home.file("Documents"));
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_NE(app.treeHolding("Report.pdf").find("Report.pdf"), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(ok(app.send({ { "cmd", "swipe" }, { "target", "Report.pdf" }, { "direction", "left" } })));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({ { "id", "copyButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Device Files"));
    ASSERT_TRUE(app.idle());
    dropbox.inject("files/download", FakeDropboxService::Fault::stall());
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));

    // The download hangs halfway: the program is busy, so no wait for idle here.
    for (int i = 0; i < 200 && dropbox.stalledAnswers() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(dropbox.stalledAnswers(), 1);
    // The overlay shows itself after a short delay; its Cancel takes taps from then on.
    nlohmann::json cancelled;
    for (int i = 0; i < 100 && !ok(cancelled); ++i) {
        cancelled = app.send({ { "cmd", "tap" }, { "target", { { "id", "cancelButton" } } } });
        if (!ok(cancelled))
            app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
    }
    ASSERT_TRUE(ok(cancelled)) << cancelled.dump();
    ASSERT_TRUE(app.idle()) << "the cancel stopped the download";

    const auto destination = home.file("Documents/Report.pdf");
    std::ofstream(destination) << "the user's own";
    dropbox.releaseStalls();
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(readFile(destination), "the user's own");
    for (const auto& entry : fs::directory_iterator(home.file("Documents")))
        EXPECT_EQ(entry.path().filename(), "Report.pdf") << "left behind: " << entry.path();
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("Could not copy"), std::string::npos) << "a cancel is no failure: " << tree;
    EXPECT_EQ(app.stop(), 0);
}

// A Dropbox document changed on Dropbox while it was edited here: Save says
// the file changed on the service, in Dropbox's words, keeps the edits, and
// Save As puts them in a new file; the changed file on Dropbox is left alone.
TEST(CloudFaultsTest, ASaveThatMeetsAChangedFileIsToldAndSavedAsANewFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    FakeDropboxService dropbox;
    const auto letter = readFile(AutomatedProgram::builtInDocument("document-letter.docx"));
    dropbox.addFile("/Letter.docx", letter);
    configureDropbox(home, dropbox);
    fs::create_directories(home.file("Documents"));
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_NE(app.treeHolding("Letter.docx").find("Letter.docx"), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Letter.docx" } }));
    auto tree = app.treeHolding("\"previewPage0\"");
    ASSERT_NE(tree.find("\"previewPage0\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "previewPage0" } }));
    tree = app.treeHolding("\"page0\"");
    ASSERT_NE(tree.find("\"page0\""), std::string::npos) << tree;
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "page0" } }));
    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Zebra" } })));
    ASSERT_TRUE(app.idle());

    // Someone else saves the file on Dropbox meanwhile: a new revision.
    dropbox.addFile("/Letter.docx", "their version");
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
    ASSERT_TRUE(app.idle());
    tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_NE(tree.find("File changed on the service"), std::string::npos) << tree;
    EXPECT_NE(tree.find("path/conflict"), std::string::npos) << "Dropbox's own words: " << tree;
    EXPECT_EQ(dropbox.item("/Letter.docx")->content, "their version");
    const auto uploads = dropbox.server.requestCount("/2/files/upload");

    ASSERT_TRUE(app.tap({ { "label", "Save As" } }));
    ASSERT_NE(app.treeHolding("textFieldLabel").find("textFieldLabel"), std::string::npos) << "no Save As dialog";
    ASSERT_TRUE(app.idle() && app.tap({ { "label", "Device Files" } }) && app.idle());
    ASSERT_TRUE(app.tap({ { "id", "textField" } }));
    ASSERT_TRUE(ok(app.send({ { "cmd", "key" }, { "key", "Ctrl+A" } })));
    ASSERT_TRUE(ok(app.send({ { "cmd", "type" }, { "text", "Letter mine" } })));
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }) && app.idle());

    const auto saved = home.file("Documents/Letter mine.docx");
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(readZipEntry(saved, "word/document.xml").value_or("").find("Zebra"), std::string::npos);
    EXPECT_EQ(dropbox.item("/Letter.docx")->content, "their version") << "the changed file is left alone";
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload"), uploads) << "nothing sent again with the old revision";
    EXPECT_EQ(app.stop(), 0);
}

// A sign-in the user cancels in the browser is no failure: the program goes
// back to the places without an error. Later, the user disconnects the app on
// Dropbox: the next listing says so once, in one message that offers to sign
// in again, and signing in lists the folder again.
TEST(CloudFaultsTest, ACancelledSignInIsQuietAndARevokedOneOffersToSignInAgainOnce)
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
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Dropbox"));
    auto page = browser.openedPage();
    ASSERT_TRUE(page && StandInBrowser::cancel(*page));
    ASSERT_TRUE(app.idle());
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("\"Error\""), std::string::npos) << "a cancel is not an error: " << tree;
    EXPECT_EQ(tree.find("Permission denied"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Device Files"), std::string::npos) << "back at the places: " << tree;

    browser.forget();
    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_NE(app.treeHolding("report.docx").find("report.docx"), std::string::npos);
    ASSERT_TRUE(app.idle());

    dropbox.revoke();
    ASSERT_TRUE(ok(app.send({ { "cmd", "pull" }, { "target", "report.docx" } })));
    tree = app.treeHolding("Signed out of Dropbox");
    EXPECT_NE(tree.find("Signed out of Dropbox"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"Error\""), std::string::npos) << "one message, not two: " << tree;
    EXPECT_NE(tree.find("Sign In"), std::string::npos) << tree;

    browser.forget();
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({ { "label", "Sign In" } }));
    ASSERT_TRUE(browser.approve());
    tree = app.treeHolding("report.docx");
    EXPECT_NE(tree.find("report.docx"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Signed out of Dropbox"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
