#include "e2e/AutomatedProgram.h"

#include "platform/base/Url.h"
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

// Puts a stand-in for the user's browser first on PATH for the program: it
// writes down the address it is asked to open, and the test plays the user
// approving the sign-in there.
class Browser {
public:
    explicit Browser(const std::string& folder)
        : bin_(folder + "/bin")
        , opened_(folder + "/opened-url")
        , oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        std::filesystem::create_directories(bin_);
        const auto script = bin_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened_ << ".part' && mv '" << opened_
                              << ".part' '" << opened_ << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
    }
    ~Browser() { setenv("PATH", oldPath_.c_str(), 1); }

    // Waits for the sign-in page to be opened, then comes back to its redirect
    // address with the code the fake service accepts.
    bool approve()
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(opened_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(opened_);
        std::stringstream text;
        text << in.rdbuf();
        auto page = platform::Url::parse(text.str());
        if (!page)
            return false;
        auto redirect = platform::Url::parse(page->queryValue("redirect_uri").value_or(""));
        if (!redirect || redirect->host() != "127.0.0.1")
            return false;
        httplib::Client listener("127.0.0.1", redirect->port().value_or(80));
        auto answer = listener.Get(redirect->path() + "?code=good-code&state="
            + platform::Url::percentEncode(page->queryValue("state").value_or(""), ""));
        return answer && answer->status == 200;
    }

private:
    std::string bin_;
    std::string opened_;
    std::string oldPath_;
};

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

    std::filesystem::create_directories(home.path() + "/Config");
    std::ofstream(home.path() + "/Config/services.json") << nlohmann::json { { "dropbox",
        { { "appKey", FakeDropboxService::AppKey }, { "authorizeUrl", dropbox.server.url("/oauth2/authorize") },
            { "apiUrl", dropbox.server.url() }, { "contentUrl", dropbox.server.url() },
            { "redirectPort", orvanta::test::FakeHttpServer::unusedPort() } } } }
                                                                .dump();
    Browser browser(home.path());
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

}  // namespace
}  // namespace orvanta::test
