/*
 * Checks that each way a file reaches the desktop frontend ends the same way, and that some inputs
 * are refused. The ways are a plain path, a file URL, a file URL parsed from launch arguments, and
 * a symlink. Each must hand the application delegate exactly one URL, which points at a
 * regular-file copy inside the inbox, and must leave the original as it was. SetUp clears the
 * inbox, installs a recording delegate on the shared application and writes the source file into a
 * temporary folder outside the inbox. A missing file, a folder or a file URL with a foreign host
 * never reaches the delegate, and a dangling link in the inbox pushes the copy to a suffixed name.
 */
#include "platform/desktop/Frontend.h"
#include "platform/desktop/Inbox.h"
#include "platform/desktop/LaunchArguments.h"

#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "support/TestEnvironment.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Records every URL that openURL receives, in order, and reports each one as opened, so a test
// counts hand-ins through the size of urls.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    std::vector<platform::Url> urls;

    bool openURL(ui::Application&, const platform::Url& url, const ui::OpenUrlOptions&) override
    {
        urls.push_back(url);
        return true;
    }
};

// Reads a whole file into a string; a file that cannot be opened reads as an empty string.
std::string read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HandInTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clears the inbox so that copies left by an earlier run cannot take the expected name and
        // push the new copy to a suffixed one.
        std::filesystem::remove_all(desktop::Inbox::path());
        ui::Application::shared().setDelegate(delegate);
        std::ofstream(outside.file("Report 1.docx")) << "the user's report";
    }

    orvanta::test::UiTestSupport ui;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    orvanta::test::TemporaryFolder outside;
    desktop::Frontend frontend;
};

}  // namespace

TEST_F(HandInTest, EveryRoadHandsTheDelegateACopyInTheInboxAndLeavesTheOriginal)
{
    std::string original = outside.file("Report 1.docx");
    std::filesystem::create_symlink(original, outside.file("Linked.docx"));
    std::string fileUrl = platform::Url::fileURLWithPath(original).absoluteString();
    // Each road pairs a trace name with an action that reports whether the hand-in succeeded, and
    // with the name its copy must have in the inbox.
    struct Road {
        const char* name;
        std::function<bool()> handIn;
        std::string expectedName;
    } roads[] = {
        { "a path (command line, running-instance socket, automation open)",
            [&] { return frontend.handIn(original).has_value(); }, "Report 1.docx" },
        { "a file URL (automation url)", [&] { return frontend.openIncomingUrl(fileUrl); }, "Report 1.docx" },
        { "a file URL on the command line, as a desktop entry passes it",
            [&] {
                // Builds the argument vector as a launcher would, with the program name first and
                // the URL second, hence argc of 2.
                const char* argv[] = { "orvanta", fileUrl.c_str() };
                std::string error;
                auto args = desktop::LaunchArguments::parse(2, argv, error);
                // The parse must yield exactly one file, and that file goes through the same
                // handIn as a plain path.
                return args && args->files.size() == 1 && frontend.handIn(args->files[0]).has_value();
            },
            "Report 1.docx" },
        { "a link, which gives its target's content", [&] { return frontend.handIn(outside.file("Linked.docx")).has_value(); },
            "Linked.docx" },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road starts from an empty inbox and an empty list; otherwise a later road's copy
        // would be named "Report 1-1.docx".
        std::filesystem::remove_all(desktop::Inbox::path());
        delegate->urls.clear();
        EXPECT_TRUE(road.handIn());
        ASSERT_EQ(delegate->urls.size(), 1u);
        std::string copy = delegate->urls[0].path();
        EXPECT_EQ(copy, desktop::Inbox::path() + "/" + road.expectedName);
        // Even for the link road the copy is a real file, and its content shows that the target's
        // bytes were copied.
        EXPECT_FALSE(std::filesystem::is_symlink(copy));
        EXPECT_EQ(read(copy), "the user's report");
        EXPECT_EQ(read(original), "the user's report");
    }
}

TEST_F(HandInTest, WhatCannotBeCopiedNeverReachesTheDelegate)
{
    std::filesystem::create_directories(outside.file("Folder"));
    // A missing file, a folder and a file URL whose host is not local each fail, returning an
    // empty or false result.
    EXPECT_FALSE(frontend.handIn(outside.file("Missing.docx")));
    EXPECT_FALSE(frontend.handIn(outside.file("Folder")));
    EXPECT_FALSE(frontend.openIncomingUrl("file://elsewhere.example" + outside.file("Report 1.docx")));
    EXPECT_TRUE(delegate->urls.empty());
}

// A name in the inbox held by something that is no file (a link to nothing)
// does not block hand-ins of that name: the copy takes the next free name.
TEST_F(HandInTest, ANameHeldByALinkToNothingInTheInboxIsPassedOver)
{
    std::filesystem::create_directories(desktop::Inbox::path());
    std::filesystem::create_symlink(outside.file("Gone.docx"), desktop::Inbox::path() + "/Report 1.docx");
    auto copy = frontend.handIn(outside.file("Report 1.docx"));
    ASSERT_TRUE(copy);
    // The suffix goes before the extension, so "Report 1.docx" becomes "Report 1-1.docx" while the
    // dangling link keeps the plain name.
    EXPECT_EQ(*copy, desktop::Inbox::path() + "/Report 1-1.docx");
    EXPECT_EQ(read(*copy), "the user's report");
    ASSERT_EQ(delegate->urls.size(), 1u);
}
