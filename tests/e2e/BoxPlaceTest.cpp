#include "e2e/AutomatedProgram.h"
#include "e2e/StandInBrowser.h"

#include "services/box/FakeBoxService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvanta::test {
namespace {

// A file too large for one upload request (51 MiB) copied from Device Files
// to Box goes up in an upload session; when the answer to its commit breaks
// off after Box made the file, the copy is still done: the file is found on
// Box with the copy's bytes, and nothing is told as failed.
TEST(BoxPlaceTest, ALargeCopyWhoseCommitAnswerIsLostIsDone)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (program.empty())
        GTEST_SKIP() << "the orvanta program is not built";
    TemporaryFolder home;
    FakeBoxService box;
    std::filesystem::create_directories(home.path() + "/Config");
    std::ofstream(home.path() + "/Config/services.json") << nlohmann::json { { "box",
        { { "clientId", FakeBoxService::ClientId }, { "clientSecret", FakeBoxService::ClientSecret },
            { "authorizeUrl", box.endpoints().authorizeUrl }, { "apiUrl", box.endpoints().apiUrl },
            { "uploadUrl", box.endpoints().uploadUrl }, { "redirectPort", FakeHttpServer::unusedPort() } } } }
                                                                .dump();
    std::filesystem::create_directories(home.file("Documents"));
    std::string content(51 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); i += 4096)
        content[i] = static_cast<char>(i / 4096);
    std::ofstream(home.file("Documents/Big.pdf"), std::ios::binary) << content;
    StandInBrowser browser(home.path());
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.idle());

    ASSERT_TRUE(app.tap("Device Files"));
    ASSERT_NE(app.treeHolding("Big.pdf").find("Big.pdf"), std::string::npos);
    ASSERT_TRUE(app.idle());
    auto swiped = app.send({ { "cmd", "swipe" }, { "target", "Big.pdf" }, { "direction", "left" } });
    ASSERT_EQ(swiped["ok"], true) << swiped.dump();
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "copyButton" } }));
    ASSERT_NE(app.treeHolding("\"textField\"").find("\"textField\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap("Box"));
    auto page = browser.openedPage();
    ASSERT_TRUE(page && StandInBrowser::approve(*page, "good-code"));
    ASSERT_TRUE(app.idle());

    box.inject("commit", FakeBoxService::Fault::cutShort());
    ASSERT_TRUE(app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.send({ { "cmd", "tree" } }).dump();
    EXPECT_EQ(tree.find("Could not copy"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"textField\""), std::string::npos) << "the copy closed its dialog: " << tree;
    const auto id = box.idOf("0", "Big.pdf");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(box.item(id)->content == content, true) << "the copy's bytes";
    EXPECT_EQ(box.server.requestCount("/2.0/files/upload_sessions"), 1u) << "one session";
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
