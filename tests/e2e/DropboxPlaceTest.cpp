#include "e2e/AutomatedProgram.h"
#include "e2e/DropboxSignIn.h"

#include "platform/base/Url.h"
#include "services/dropbox/DropboxContentHash.h"
#include "services/dropbox/FakeDropboxService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvanta::test {
namespace {

// A signed-in Dropbox folder that the service gives in several pages shows
// every entry, and a folder the service refuses to list says why, in Dropbox's
// words, instead of passing for an empty one.
TEST(DropboxPlaceTest, AFolderListsWholeAndARefusedOneSaysWhy)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    for (int i = 1; i <= 7; ++i)
        dropbox.addFile("/file-" + std::to_string(i) + ".docx", "content");
    dropbox.addFolder("/Gone");
    dropbox.addFile("/Gone/inner.docx", "content");
    dropbox.setPageSize(3);

    configureDropbox(home, dropbox);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    auto tree = app.treeHolding("file-7.docx");
    for (int i = 1; i <= 7; ++i)
        EXPECT_NE(tree.find("\"file-" + std::to_string(i) + ".docx\""), std::string::npos) << i;
    EXPECT_NE(tree.find("\"Gone\""), std::string::npos);
    EXPECT_GE(dropbox.server.requestCount("/2/files/list_folder/continue"), 2u);

    // The folder goes away on the service while the user is in it: pulling to
    // refresh tells why it cannot be listed.
    ASSERT_TRUE(app.tap("Gone"));
    ASSERT_NE(app.treeHolding("inner.docx").find("inner.docx"), std::string::npos);
    dropbox.removeItem("/Gone");
    auto pulled = app.send({ { "cmd", "pull" }, { "target", "inner.docx" } });
    ASSERT_EQ(pulled["ok"], true) << pulled.dump();
    EXPECT_NE(app.treeHolding("path/not_found/").find("Dropbox answered: path/not_found/"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// A listing whose answer all but stops is given up after the stall limit
// (set short here) and told as the service not answering, not left spinning;
// the program answers the user all the while.
TEST(DropboxPlaceTest, AStalledListingIsToldAsTheServiceNotAnswering)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    dropbox.addFile("/report.docx", "content");
    dropbox.inject("files/list_folder", FakeDropboxService::Fault::trickle(0.5));
    configureDropbox(home, dropbox, { { "transfers", { { "stallSeconds", 2 } } } });
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    for (int i = 0; i < 200 && dropbox.server.requestCount("/2/files/list_folder") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(dropbox.server.requestCount("/2/files/list_folder"), 1u);
    auto during = app.send({ { "cmd", "tree" } }, 1);
    EXPECT_NE(during.value("ok", false), false) << "the program answers while the listing stalls: " << during.dump();

    auto tree = app.treeHolding("not answering");
    EXPECT_NE(tree.find("The service is not answering. Try again later."), std::string::npos) << tree;
    EXPECT_EQ(tree.find("report.docx"), std::string::npos);

    // Once the service answers again, the place lists at the next try.
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("OK"));
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Dropbox"));
    EXPECT_NE(app.treeHolding("report.docx").find("report.docx"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// A document larger than one upload request may carry (160 MiB) copied from
// Device Files to Dropbox goes up in an upload session, chunk by chunk, and
// arrives whole.
TEST(DropboxPlaceTest, AFileOverTheSingleUploadLimitIsCopiedInASession)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeDropboxService dropbox;
    configureDropbox(home, dropbox);
    std::filesystem::create_directories(home.file("Documents"));
    const auto big = home.file("Documents/Big.pdf");
    {
        std::ofstream out(big, std::ios::binary);
        std::string block(1024 * 1024, '\0');
        for (int mebibyte = 0; mebibyte < 160; ++mebibyte) {
            for (std::size_t i = 0; i < block.size(); i += 4096)
                block[i] = static_cast<char>(mebibyte + i / 4096);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const auto expectedHash = services::dropbox::DropboxContentHash::ofFile(big);
    ASSERT_TRUE(expectedHash);
    DropboxBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Device Files"));
    ASSERT_NE(app.treeHolding("Big.pdf").find("Big.pdf"), std::string::npos);
    ASSERT_TRUE(app.idle());
    auto swiped = app.send({ { "cmd", "swipe" }, { "target", "Big.pdf" }, { "direction", "left" } });
    ASSERT_EQ(swiped["ok"], true) << swiped.dump();
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({ { "id", "copyButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap("Dropbox"));
    ASSERT_TRUE(browser.approve());
    ASSERT_TRUE(app.idle());
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }));
    ASSERT_TRUE(app.idle());

    auto copied = dropbox.item("/Big.pdf");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->content.size(), 160u * 1024 * 1024);
    EXPECT_EQ(copied->contentHash, *expectedHash);
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload"), 0u);
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload_session/start"), 1u);
    EXPECT_GE(dropbox.server.requestCount("/2/files/upload_session/append_v2"), 1u);
    EXPECT_EQ(dropbox.server.requestCount("/2/files/upload_session/finish"), 1u);
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("\"textField\""), std::string::npos) << "the copy closed its dialog: " << tree;
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
