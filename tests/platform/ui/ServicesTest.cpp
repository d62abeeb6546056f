#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/DocumentInteractionControllerDelegate.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/ProcessInfo.h"
#include "platform/ui/RecordingDocumentHandoff.h"
#include "platform/ui/RecordingUrlOpener.h"
#include "platform/ui/View.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(Pasteboard, ChangeCountGrowsOnEveryWrite)
{
    auto& board = Pasteboard::generalPasteboard();
    board.setBackend(nullptr);
    EXPECT_FALSE(board.hasStrings());
    auto before = board.changeCount();
    board.setString("a");
    board.setString("a");
    EXPECT_EQ(board.changeCount(), before + 2);
    EXPECT_EQ(board.string(), "a");
    EXPECT_TRUE(board.hasStrings());
}

TEST(ProcessInfo, ComparesVersionsPartByPart)
{
    auto& info = ProcessInfo::processInfo();
    EXPECT_TRUE(info.isOperatingSystemAtLeastVersion({10, 0, 0}));
    info.setOperatingSystemVersion({9, 3, 5});
    EXPECT_FALSE(info.isOperatingSystemAtLeastVersion({10, 0, 0}));
    EXPECT_TRUE(info.isOperatingSystemAtLeastVersion({9, 3, 5}));
    EXPECT_FALSE(info.isOperatingSystemAtLeastVersion({9, 4, 0}));
    info.setOperatingSystemVersion({17, 0, 0});
}

namespace {

struct Listener : DocumentInteractionControllerDelegate {
    std::vector<std::string> calls;
    void willBeginSendingToApplication(DocumentInteractionController&, const std::string& app) override { calls.push_back("will " + app); }
    void didEndSendingToApplication(DocumentInteractionController&, const std::string& app) override { calls.push_back("end " + app); }
    void didDismissOpenInMenu(DocumentInteractionController&) override { calls.push_back("dismiss open-in"); }
    void didDismissOptionsMenu(DocumentInteractionController&) override { calls.push_back("dismiss options"); }
};

}  // namespace

TEST(DocumentInteractionController, MenusAndSendingOrder)
{
    auto handoff = std::make_shared<RecordingDocumentHandoff>();
    DocumentInteractionController::setHandoff(handoff);
    auto listener = std::make_shared<Listener>();
    auto url = platform::Url::fileURLWithPath("/tmp/work/copy-1.docx");
    auto dic = DocumentInteractionController::interactionControllerWithURL(url);
    dic->setName("Report.docx");
    dic->setDelegate(listener);
    auto anchor = std::make_shared<View>(Rect(0, 0, 40, 40));

    handoff->setApplications({});
    EXPECT_FALSE(dic->presentOpenInMenuFromRect(anchor->bounds(), anchor, true));
    EXPECT_TRUE(dic->presentOptionsMenuFromRect(anchor->bounds(), anchor, true));
    dic->dismissMenuAnimated(true);
    EXPECT_EQ(listener->calls, std::vector<std::string>{"dismiss options"});

    listener->calls.clear();
    handoff->setApplications({"Writer"});
    ASSERT_TRUE(dic->presentOpenInMenuFromRect(anchor->bounds(), anchor, true));
    EXPECT_EQ(DocumentInteractionController::shownMenu(), dic);
    EXPECT_FALSE(dic->chooseApplication("Other"));
    EXPECT_TRUE(dic->chooseApplication("Writer"));
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"will Writer", "dismiss open-in", "end Writer"}));
    ASSERT_EQ(handoff->sent().size(), 1u);
    EXPECT_EQ(handoff->sent()[0].first, url);
    EXPECT_EQ(DocumentInteractionController::shownMenu(), nullptr);
    DocumentInteractionController::setHandoff(nullptr);
}

TEST(ActivityViewController, FinishDismissesThenReports)
{
    orvanta::test::UiTestSupport ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{platform::Url::fileURLWithPath("/tmp/a.pdf")});
    sheet->setModalPresentationStyle(ModalPresentationStyle::Popover);
    std::vector<std::string> log;
    sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool completed, const auto&) {
        log.push_back(type.value_or("none") + (completed ? " done" : " cancelled")
            + (screen->presentedViewController() ? " shown" : " gone"));
    });
    screen->presentViewController(sheet, true);
    ui.advance(0.3);
    EXPECT_TRUE(sheet->finish("copy", true));
    ui.advance(0.3);
    EXPECT_EQ(log, std::vector<std::string>{"copy done gone"});
}

TEST(PrintInteractionController, CompletionRunsOnceAfterFinish)
{
    auto& printer = PrintInteractionController::sharedPrintController();
    printer.reset();
    printer.setShowsPageRange(true);
    int calls = 0;
    EXPECT_TRUE(printer.presentAnimated(true, [&](PrintInteractionController&, bool completed, const auto&) {
        calls += completed ? 1 : 100;
    }));
    EXPECT_FALSE(printer.presentAnimated(true, {}));
    printer.finish(true);
    printer.finish(true);
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST(Application, LifeCycleAndUrlsReachTheDelegate)
{
    struct Delegate : ApplicationDelegate {
        std::vector<std::string> events;
        bool didFinishLaunchingWithOptions(Application&, const LaunchOptions&) override { events.push_back("launch"); return true; }
        bool openURL(Application&, const platform::Url& url, const OpenUrlOptions&) override { events.push_back("open " + url.path()); return true; }
        void willResignActive(Application&) override { events.push_back("resign"); }
        void didEnterBackground(Application&) override { events.push_back("background"); }
        void willEnterForeground(Application&) override { events.push_back("foreground"); }
        void didBecomeActive(Application&) override { events.push_back("active"); }
    };
    auto& app = Application::shared();
    app.reset();
    auto delegate = std::make_shared<Delegate>();
    app.setDelegate(delegate);
    app.launch();
    app.handleOpenUrl(platform::Url::fileURLWithPath("/tmp/x.docx"));
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"launch", "active", "open /tmp/x.docx", "resign", "background", "foreground", "active"}));

    auto opener = std::make_shared<RecordingUrlOpener>();
    app.setUrlOpener(opener);
    auto web = *platform::Url::parse("https://example.org/help");
    EXPECT_TRUE(app.canOpenURL(web));
    EXPECT_FALSE(app.canOpenURL(*platform::Url::parse("other://x")));
    bool opened = false;
    app.openURL(web, [&](bool ok) { opened = ok; });
    EXPECT_FALSE(opened);
    platform::MainQueue::main().runUntilIdle();
    EXPECT_TRUE(opened);
    EXPECT_EQ(opener->openedUrls().size(), 1u);
    app.reset();
}
