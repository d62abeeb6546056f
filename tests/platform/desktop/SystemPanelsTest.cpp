#include "platform/desktop/SystemPanels.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/Frontend.h"
#include "platform/desktop/ViewQuery.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/DocumentInteractionControllerDelegate.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/PrintPageRenderer.h"
#include "platform/ui/RecordingDocumentHandoff.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using desktop::ViewQuery;

class SendingLog : public ui::DocumentInteractionControllerDelegate {
public:
    std::vector<std::string> calls;
    void willBeginSendingToApplication(ui::DocumentInteractionController&, const std::string& app) override
    {
        calls.push_back("will " + app);
    }
    void didEndSendingToApplication(ui::DocumentInteractionController&, const std::string& app) override
    {
        calls.push_back("did " + app);
    }
};

class TwoPages : public ui::PrintPageRenderer {
public:
    int numberOfPages() override { return 2; }
    std::shared_ptr<platform::Image> drawPage(int, ui::Size size) override
    {
        return std::make_shared<platform::Image>(static_cast<int>(size.width), static_cast<int>(size.height));
    }
};

class SystemPanelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 1024, 768));
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        ui::DocumentInteractionController::setHandoff(handoff);
    }
    void TearDown() override
    {
        if (auto menu = ui::DocumentInteractionController::shownMenu())
            menu->dismissMenuAnimated(false);
        ui::PrintInteractionController::sharedPrintController().reset();
        desktop::SystemPanels::shared().sync();
        ui::DocumentInteractionController::setHandoff(nullptr);
        ui::Application::shared().reset();
    }

    bool tap(const std::string& label)
    {
        desktop::SystemPanels::shared().sync();
        auto view = ViewQuery::find(*window, {std::nullopt, label});
        return view && frontend.tapAt(*ViewQuery::visibleCenter(*view));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::RecordingDocumentHandoff> handoff = std::make_shared<ui::RecordingDocumentHandoff>();
    desktop::Frontend frontend;
    orvanta::test::TemporaryFolder folder;
};

TEST_F(SystemPanelsTest, OpenInMenuOffersTheApplicationsAndSendsTheChosenOne)
{
    handoff->setApplications({"Writer", "Text Editor"});
    auto log = std::make_shared<SendingLog>();
    auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath("/tmp/a.docx"));
    menu->setDelegate(log);
    ASSERT_TRUE(menu->presentOpenInMenuFromRect(ui::Rect(100, 100, 10, 10), window->rootViewController()->view(), true));

    ASSERT_TRUE(tap("Writer"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"will Writer", "did Writer"}));
    ASSERT_EQ(handoff->sent().size(), 1u);
    EXPECT_EQ(handoff->sent()[0].second, "Writer");
    desktop::SystemPanels::shared().sync();
    EXPECT_FALSE(ViewQuery::find(*window, {std::string("openInMenu"), std::nullopt})) << "the menu is gone";
}

// The share sheet's popover is the size of its panel, and Copy to Folder
// starts in the program's own home (the test's), not the user's.
TEST_F(SystemPanelsTest, ShareSheetPopoverFitsItsPanelAndCopiesIntoTheProgramsHome)
{
    std::string file = folder.file("Notes.txt");
    std::ofstream(file) << "notes";
    auto anchor = std::make_shared<ui::View>(ui::Rect(400, 10, 80, 30));
    window->rootViewController()->view()->addSubview(anchor);
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{platform::Url::fileURLWithPath(file)});
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    sheet->popoverPresentationController()->setSourceView(anchor);
    sheet->popoverPresentationController()->setSourceRect(anchor->bounds());
    window->rootViewController()->presentViewController(sheet, false);
    platform::MainQueue::main().runUntilIdle();
    desktop::SystemPanels::shared().sync();

    auto panel = ViewQuery::find(*window, {std::string("shareSheet"), std::nullopt});
    ASSERT_TRUE(panel);
    EXPECT_EQ(sheet->view()->frame().size, panel->frame().size);
    auto field = std::dynamic_pointer_cast<ui::TextField>(ViewQuery::find(*window, {std::string("shareFolder"), std::nullopt}));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), std::getenv("ORVANTA_HOME"));
    ASSERT_TRUE(tap("Copy to Folder"));
    platform::MainQueue::main().advance(1);
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("ORVANTA_HOME")) + "/Notes.txt"));
}

TEST_F(SystemPanelsTest, EscapeDismissesTheMenuWithoutSending)
{
    auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath("/tmp/a.docx"));
    menu->presentOptionsMenuFromRect(ui::Rect(100, 100, 10, 10), window, true);
    desktop::SystemPanels::shared().sync();
    EXPECT_TRUE(ViewQuery::find(*window, {std::nullopt, std::string("Open with default application")}));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Escape));
    EXPECT_FALSE(ui::DocumentInteractionController::shownMenu());
    EXPECT_TRUE(handoff->sent().empty());
}

TEST_F(SystemPanelsTest, PrintPanelSavesTheChosenPageRangeAsPdf)
{
    auto& printer = ui::PrintInteractionController::sharedPrintController();
    printer.setPrintPageRenderer(std::make_shared<TwoPages>());
    printer.setShowsPageRange(true);
    std::optional<bool> completed;
    printer.presentAnimated(true, [&](ui::PrintInteractionController&, bool done, const std::optional<std::string>& error) {
        completed = done;
        EXPECT_FALSE(error) << *error;
    });
    ASSERT_TRUE(tap("Save as PDF"));
    auto pdf = folder.file("out.pdf");
    auto field = [&](const char* id) {
        return std::dynamic_pointer_cast<ui::TextField>(ViewQuery::find(*window, {std::string(id), std::nullopt}));
    };
    ASSERT_TRUE(field("printPdfPath") && field("printFirstPage"));
    field("printPdfPath")->setText(pdf);
    field("printFirstPage")->setText("2");
    ASSERT_TRUE(tap("Print"));
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(completed, true);
    std::ifstream in(pdf);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content.rfind("%PDF", 0), 0u);
    EXPECT_NE(content.find("/Count 1"), std::string::npos) << "only the second page";
}

}  // namespace
