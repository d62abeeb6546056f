#include "engine/DocumentSettingsFactory.h"
#include "engine/Pasteboard.h"
#include "engine/Settings.h"

#include "platform/ui/Pasteboard.h"
#include "platform/ui/PasteboardBackend.h"
#include "platform/ui/ProcessInfo.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

class PasteboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        general().setBackend(nullptr);
        general().setString("on the clipboard");
    }
    void TearDown() override { ui::ProcessInfo::processInfo().setOperatingSystemVersion({ 17, 0, 0 }); }

    static ui::Pasteboard& general() { return ui::Pasteboard::generalPasteboard(); }
};

}  // namespace

TEST_F(PasteboardTest, ReadingOffHidesTheClipboardAndItsChanges)
{
    Pasteboard bridge;
    bridge.setSystemPasteboardInEnabled(false);
    EXPECT_FALSE(bridge.TULKPasteboard_hasStrings());
    EXPECT_EQ(bridge.TULKPasteboard_string(), std::nullopt);
    EXPECT_EQ(bridge.TULKPasteboard_changeCount(), 0);
    general().setString("changed");
    EXPECT_EQ(bridge.TULKPasteboard_changeCount(), 0);

    // Writing still works with reading off.
    bridge.TULKPasteboard_setString("from the document");
    EXPECT_EQ(general().string(), "from the document");
}

TEST_F(PasteboardTest, WritingOffDropsTheTextAndReadingStillWorks)
{
    Pasteboard bridge;
    bridge.setSystemPasteboardOutEnabled(false);
    auto count = general().changeCount();
    bridge.TULKPasteboard_setString("dropped");
    EXPECT_EQ(general().string(), "on the clipboard");
    EXPECT_EQ(general().changeCount(), count);
    EXPECT_TRUE(bridge.TULKPasteboard_hasStrings());
    EXPECT_EQ(bridge.TULKPasteboard_string(), "on the clipboard");
    EXPECT_EQ(bridge.TULKPasteboard_changeCount(), count);
}

TEST_F(PasteboardTest, OlderSystemsAskForTheTextItself)
{
    // A clipboard that says it holds text but cannot hand it over.
    struct Unreadable : ui::PasteboardBackend {
        std::optional<std::string> string() override { return std::nullopt; }
        void setString(const std::string&) override {}
        bool hasString() override { return true; }
    };
    general().setBackend(std::make_shared<Unreadable>());
    Pasteboard bridge;
    EXPECT_TRUE(bridge.TULKPasteboard_hasStrings()) << "current systems take the clipboard's word";
    ui::ProcessInfo::processInfo().setOperatingSystemVersion({ 9, 3, 0 });
    EXPECT_FALSE(bridge.TULKPasteboard_hasStrings()) << "older ones fetch the text";
}

TEST_F(PasteboardTest, DefaultSettingsEnableBothDirections)
{
    auto settings = DocumentSettingsFactory::defaultDocumentSettings();
    Pasteboard bridge;
    EXPECT_TRUE(bridge.systemPasteboardInEnabled());
    EXPECT_TRUE(bridge.systemPasteboardOutEnabled());
    EXPECT_TRUE(settings->systemPasteboardInEnabled());
    EXPECT_TRUE(settings->systemPasteboardOutEnabled());
}
