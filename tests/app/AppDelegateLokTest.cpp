/*
 * Launches the whole program with the LibreOfficeKit-backed engine rather than the fixture's
 * scripted one, and hands in a real .docx from the bundle through the platform's open-URL path. It
 * then waits on the main queue until a document screen is presented over the root and reports its
 * document loaded. Last, it checks the real engine counts pages, the root view shows again, and
 * the handed-in copy has gone from the Inbox.
 */
#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"

#include "platform/base/Bundle.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOLib.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvanta;

// A real .docx handed in by another program ends up in the document screen over
// the root screen.
TEST(AppDelegateLokTest, HandedInDocumentIsPresentedOverTheRootScreen)
{
    vexo::VEXOLib::setBackendFactory(vexo::VEXOLib::libreOfficeKitFactory());
    // Clears any state an earlier test left in the shared application; the reset at the end does
    // the same for the tests that follow.
    ui::Application::shared().reset();
    MainStoryboard::registerStoryboards();
    ui::Application::shared().setMainStoryboardName(MainStoryboard::Name);
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(ui::Application::shared().launch());
    auto root = AppDelegate::rootVC();
    ASSERT_TRUE(root);

    std::string inbox = AppFileLocal::documentsPath() + "/Inbox";
    std::filesystem::create_directories(inbox);
    auto source = platform::Bundle::mainBundle().pathForResource("document-report", "docx");
    ASSERT_TRUE(source);
    std::filesystem::copy_file(*source, inbox + "/Report.docx", std::filesystem::copy_options::overwrite_existing);
    // The answer is false even though the file is taken, and the opening goes on later on the main
    // queue, which is why the wait below is needed.
    EXPECT_FALSE(ui::Application::shared().handleOpenUrl(platform::Url::fileURLWithPath(inbox + "/Report.docx")));

    std::shared_ptr<vexo::VEXODocumentViewController> screen;
    // Polls the queue until a document screen is over the root and its document has loaded, with
    // 90 as runUntil's limit.
    ASSERT_TRUE(platform::MainQueue::main().runUntil([&] {
        screen = std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(root->presentedViewController());
        return screen && screen->session()->doc()->isLoaded();
    }, 90));
    EXPECT_GT(screen->session()->doc()->pageCount(), 0);
    EXPECT_FALSE(root->view()->isHidden());
    EXPECT_FALSE(std::filesystem::exists(inbox + "/Report.docx")) << "the handed-in copy left its drop-off place";
    ui::Application::shared().reset();
}
