/*
 * Tests the desktop panels that SystemPanels builds for the document open-in and options menus,
 * the share sheet with its Copy to Folder and e-mail actions, and the print panel, by driving them
 * as a user would. Each test presents a controller on a fresh 1024×768 window and calls
 * SystemPanels::shared().sync() so the panel views exist. It then finds views by identifier or
 * label through ViewQuery and taps or presses keys through Frontend. Results are checked on the
 * RecordingDocumentHandoff that SetUp installs, on files in a temporary folder, and on the alerts
 * left on top. TearDown closes any shown menu, resets the shared print controller and the
 * application, and syncs once more.
 */
#include "platform/desktop/SystemPanels.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/Frontend.h"
#include "platform/desktop/ViewQuery.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/DocumentInteractionControllerDelegate.h"
#include "platform/ui/Label.h"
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

// Records each delegate callback in arrival order as "will <app>" or "did <app>", so a test can
// check both that they came and their order.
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

// A renderer with exactly two pages, each a blank image of the requested size; that is enough for
// the print panel to count pages and write a PDF.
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
    // The handoff is installed before any menu is presented, so every send made by a menu goes to
    // the recording handoff that the tests inspect.
    void SetUp() override
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 1024, 768));
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        ui::DocumentInteractionController::setHandoff(handoff);
    }
    // The menu is dismissed and the print controller is reset before the final sync, so that sync
    // sees them closed; the handoff is cleared only afterwards.
    void TearDown() override
    {
        if (auto menu = ui::DocumentInteractionController::shownMenu())
            menu->dismissMenuAnimated(false);
        ui::PrintInteractionController::sharedPrintController().reset();
        desktop::SystemPanels::shared().sync();
        ui::DocumentInteractionController::setHandoff(nullptr);
        ui::Application::shared().reset();
    }

    // Syncs first, because panels are built by sync and a view presented since the last sync would
    // not be found yet. It then finds a view by label alone and taps its visible centre. It
    // returns false when no such view exists or when Frontend does not take the tap.
    bool tap(const std::string& label)
    {
        desktop::SystemPanels::shared().sync();
        auto view = ViewQuery::find(*window, {std::nullopt, label});
        return view && frontend.tapAt(*ViewQuery::visibleCenter(*view));
    }

    // The text of the label just above the field, where a form names its
    // fields; empty when there is none.
    static std::string labelAbove(const ui::TextField& field)
    {
        // A sibling label counts only if its bottom lies between 12 points above the field's top
        // and 1 point below it, and it overlaps the field horizontally. For a field whose minY is
        // 100, a label ending at 95 qualifies and one ending at 80 does not. The first match in
        // subview order wins.
        auto frame = field.frame();
        for (const auto& sibling : field.superview()->subviews()) {
            auto label = std::dynamic_pointer_cast<ui::Label>(sibling);
            if (!label || label->isHidden())
                continue;
            auto at = label->frame();
            if (at.maxY() <= frame.minY() + 1 && at.maxY() >= frame.minY() - 12 && at.minX() < frame.maxX()
                && at.maxX() > frame.minX())
                return label->text();
        }
        return {};
    }

    // A fresh key window for each test; its root view controller presents every panel under test.
    std::shared_ptr<ui::Window> window;
    // Shared with DocumentInteractionController through setHandoff; it lists the applications to
    // offer and records each send as a pair whose second member is the application name.
    std::shared_ptr<ui::RecordingDocumentHandoff> handoff = std::make_shared<ui::RecordingDocumentHandoff>();
    desktop::Frontend frontend;
    // Holds the files each test writes; folder.file() gives a path inside it.
    orvanta::test::TemporaryFolder folder;
};

TEST_F(SystemPanelsTest, OpenInMenuOffersTheApplicationsAndSendsTheChosenOne)
{
    // The menu offers exactly the applications the handoff reports, so these two names become its
    // choices.
    handoff->setApplications({"Writer", "Text Editor"});
    auto log = std::make_shared<SendingLog>();
    auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath("/tmp/a.docx"));
    menu->setDelegate(log);
    ASSERT_TRUE(menu->presentOpenInMenuFromRect(ui::Rect(100, 100, 10, 10), window->rootViewController()->view(), true));

    // Tapping a choice must call the delegate with "will" before "did" and make exactly one send
    // to the chosen application.
    ASSERT_TRUE(tap("Writer"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"will Writer", "did Writer"}));
    ASSERT_EQ(handoff->sent().size(), 1u);
    EXPECT_EQ(handoff->sent()[0].second, "Writer");
    // The menu view is removed only on a sync, so the identifier query runs after one.
    desktop::SystemPanels::shared().sync();
    EXPECT_FALSE(ViewQuery::find(*window, {std::string("openInMenu"), std::nullopt})) << "the menu is gone";
}

// The share sheet's popover is the size of its panel, and Copy to Folder
// starts in the program's own home (the test's), not the user's.
TEST_F(SystemPanelsTest, ShareSheetPopoverFitsItsPanelAndCopiesIntoTheProgramsHome)
{
    // The file must exist on disk, because Copy to Folder copies its contents.
    std::string file = folder.file("Notes.txt");
    std::ofstream(file) << "notes";
    // The anchor serves as the popover's source view, and its bounds as the source rect.
    auto anchor = std::make_shared<ui::View>(ui::Rect(400, 10, 80, 30));
    window->rootViewController()->view()->addSubview(anchor);
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{platform::Url::fileURLWithPath(file)});
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    sheet->popoverPresentationController()->setSourceView(anchor);
    sheet->popoverPresentationController()->setSourceRect(anchor->bounds());
    window->rootViewController()->presentViewController(sheet, false);
    // The presentation is allowed to finish before sync builds the panel inside the sheet.
    platform::MainQueue::main().runUntilIdle();
    desktop::SystemPanels::shared().sync();

    auto panel = ViewQuery::find(*window, {std::string("shareSheet"), std::nullopt});
    ASSERT_TRUE(panel);
    EXPECT_EQ(sheet->view()->frame().size, panel->frame().size);
    auto field = std::dynamic_pointer_cast<ui::TextField>(ViewQuery::find(*window, {std::string("shareFolder"), std::nullopt}));
    ASSERT_TRUE(field);
    // The folder field starts filled with ORVANTA_HOME, and Copy to Folder copies into whatever
    // the field holds.
    EXPECT_EQ(field->text(), std::getenv("ORVANTA_HOME"));
    EXPECT_EQ(labelAbove(*field), "Folder to copy to") << "the filled field still says what it is for";
    ASSERT_TRUE(tap("Copy to Folder"));
    // One simulated second lets the copy queued by the tap run before the file is checked.
    platform::MainQueue::main().advance(1);
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("ORVANTA_HOME")) + "/Notes.txt"));
}

// Copy to Folder never closes without a word: a folder that is not there, or
// not a folder, is named in an alert over the sheet, which stays for another
// try; a name already taken asks first, and only Replace writes over it; a
// copy made says where it is, and the sheet closes with that answer.
TEST_F(SystemPanelsTest, CopyToFolderTellsWhyItFailedAndAsksBeforeReplacing)
{
    std::string file = folder.file("Notes.txt");
    std::ofstream(file) << "new notes";
    // This makes out/taken/Notes.txt a directory, so copying into out/taken collides with a folder
    // of the file's name, while out/Notes.txt is a plain file that leads to the Replace question.
    std::filesystem::create_directories(folder.file("out/taken/Notes.txt"));
    std::ofstream(folder.file("out/Notes.txt")) << "old notes";
    std::ofstream(folder.file("plain")) << "x";
    std::vector<std::string> finished;
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{platform::Url::fileURLWithPath(file)});
    // The handler records "<type> done" or "<type> cancelled"; the checks below expect it to stay
    // silent until a successful copy's alert is answered.
    sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool completed, const auto&) {
        finished.push_back(type.value_or("none") + (completed ? " done" : " cancelled"));
    });
    window->rootViewController()->presentViewController(sheet, false);
    platform::MainQueue::main().runUntilIdle();
    desktop::SystemPanels::shared().sync();
    auto field = std::dynamic_pointer_cast<ui::TextField>(ViewQuery::find(*window, {std::string("shareFolder"), std::nullopt}));
    ASSERT_TRUE(field);
    // Returns "title: message" of the alert on top, or an empty string when the top controller is
    // not an alert.
    auto alertText = [&]() -> std::string {
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(window->topViewController());
        return alert ? alert->title().value_or("") + ": " + alert->message().value_or("") : "";
    };
    // The key goes to the alert on top, and one simulated second lets its dismissal finish.
    auto answer = [&](desktop::Key key) {
        EXPECT_TRUE(frontend.pressKey(key));
        platform::MainQueue::main().advance(1);
    };

    struct Failure { std::string folder; const char* says; };
    // Each bad folder must produce an alert whose title begins "The file was not copied" and whose
    // text names the cause. After Return, the sheet must be back on top and the completion handler
    // must not have run.
    for (const auto& c : { Failure { folder.file("missing"), "There is no folder" },
             Failure { folder.file("plain"), "is a file, not a folder" },
             Failure { "  ", "Type the folder" },
             Failure { folder.file("out/taken"), "already holds a folder of that name" } }) {
        field->setText(c.folder);
        ASSERT_TRUE(tap("Copy to Folder"));
        platform::MainQueue::main().advance(1);
        EXPECT_NE(alertText().find(c.says), std::string::npos) << c.folder << " gave " << alertText();
        EXPECT_EQ(alertText().rfind("The file was not copied", 0), 0u) << alertText();
        answer(desktop::Key::Return);
        EXPECT_EQ(window->topViewController(), sheet) << "the sheet stays for another try";
        EXPECT_TRUE(finished.empty());
    }

    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    field->setText(folder.file("out"));
    ASSERT_TRUE(tap("Copy to Folder"));
    platform::MainQueue::main().advance(1);
    // The first try into out hits the existing Notes.txt and asks before replacing it; Escape
    // answers with Cancel.
    EXPECT_EQ(alertText().rfind("Replace Notes.txt?", 0), 0u) << alertText();
    answer(desktop::Key::Escape);
    EXPECT_EQ(read(folder.file("out/Notes.txt")), "old notes") << "Cancel keeps the file there";
    EXPECT_EQ(window->topViewController(), sheet);

    // The second try picks Replace by its title through chooseAction, not by key, and the new
    // contents overwrite the old.
    ASSERT_TRUE(tap("Copy to Folder"));
    platform::MainQueue::main().advance(1);
    auto question = std::dynamic_pointer_cast<ui::AlertController>(window->topViewController());
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->chooseAction(question->actionWithTitle("Replace")));
    platform::MainQueue::main().advance(1);
    EXPECT_EQ(read(folder.file("out/Notes.txt")), "new notes");
    EXPECT_EQ(alertText(), "Copied Notes.txt: The copy is in " + folder.file("out") + ".") << "a copy made says so";
    // The completion handler waits until the success alert is answered; only then does it report
    // "save done" and the sheet close.
    EXPECT_TRUE(finished.empty());
    answer(desktop::Key::Return);
    EXPECT_EQ(finished, std::vector<std::string>{"save done"});
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
}

TEST_F(SystemPanelsTest, EscapeDismissesTheMenuWithoutSending)
{
    auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath("/tmp/a.docx"));
    // The options menu must list "Open with default application"; Escape must close it without any
    // send reaching the handoff.
    menu->presentOptionsMenuFromRect(ui::Rect(100, 100, 10, 10), window, true);
    desktop::SystemPanels::shared().sync();
    EXPECT_TRUE(ViewQuery::find(*window, {std::nullopt, std::string("Open with default application")}));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Escape));
    EXPECT_FALSE(ui::DocumentInteractionController::shownMenu());
    EXPECT_TRUE(handoff->sent().empty());
}

TEST_F(SystemPanelsTest, PrintPanelSavesTheChosenPageRangeAsPdf)
{
    // This is the process-wide controller, which is why TearDown resets it.
    auto& printer = ui::PrintInteractionController::sharedPrintController();
    printer.setPrintPageRenderer(std::make_shared<TwoPages>());
    printer.setShowsPageRange(true);
    std::optional<bool> completed;
    printer.presentAnimated(true, [&](ui::PrintInteractionController&, bool done, const std::optional<std::string>& error) {
        completed = done;
        EXPECT_FALSE(error) << *error;
    });
    // Choosing Save as PDF reveals the path and page-range fields that the test fills in.
    ASSERT_TRUE(tap("Save as PDF"));
    auto pdf = folder.file("out.pdf");
    auto field = [&](const char* id) {
        return std::dynamic_pointer_cast<ui::TextField>(ViewQuery::find(*window, {std::string(id), std::nullopt}));
    };
    ASSERT_TRUE(field("printPdfPath") && field("printFirstPage"));
    // Each field's placeholder must match a visible label above it, so the field is still named
    // once text replaces the placeholder.
    for (const char* id : { "printPdfPath", "printFirstPage", "printLastPage" })
        EXPECT_EQ(labelAbove(*field(id)), field(id)->placeholder()) << id << " has a label of its own";
    field("printPdfPath")->setText(pdf);
    // With the first page set to 2 and the last page left as it is, only page 2 of the renderer's
    // two pages is written.
    field("printFirstPage")->setText("2");
    ASSERT_TRUE(tap("Print"));
    // runUntilIdle lets the print job and its completion handler run; the handler must report done
    // with no error.
    platform::MainQueue::main().runUntilIdle();
    EXPECT_EQ(completed, true);
    std::ifstream in(pdf);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The file must start with the PDF header, and its page count entry must show a single page.
    EXPECT_EQ(content.rfind("%PDF", 0), 0u);
    EXPECT_NE(content.find("/Count 1"), std::string::npos) << "only the second page";
}

}  // namespace

// Send by E-mail hands the file to the desktop's mail helper; when the helper
// fails, the window says why (not only the terminal), named by the file.
TEST_F(SystemPanelsTest, AFailedEmailSaysWhyInTheWindow)
{
    std::string file = folder.file("Notes.txt");
    std::ofstream(file) << "notes";
    // A bin folder placed first on PATH makes the script named xdg-email inside it the helper that
    // is found; PATH is restored after the loop.
    std::filesystem::create_directories(folder.file("bin"));
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.file("bin") + ":" + oldPath).c_str(), 1);
    struct Case { const char* helper; const char* says; };
    // In the first case, the helper's report that no mail method exists becomes a fixed sentence.
    // In the second, the message starts with a general sentence followed by the helper's last
    // stderr line, not its first.
    for (const auto& c : { Case { "echo \"xdg-email: no method available for opening 'mailto:'\" >&2; exit 3",
                               "No e-mail program is set up on this computer." },
             Case { "echo 'first line' >&2; echo 'the mailer crashed' >&2; exit 4",
                 "The e-mail program could not start. the mailer crashed" } }) {
        SCOPED_TRACE(c.helper);
        // The script is rewritten for each case, and owner_all makes it executable.
        std::ofstream(folder.file("bin/xdg-email")) << "#!/bin/sh\n" << c.helper << "\n";
        std::filesystem::permissions(folder.file("bin/xdg-email"), std::filesystem::perms::owner_all);
        auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{platform::Url::fileURLWithPath(file)});
        window->rootViewController()->presentViewController(sheet, false);
        platform::MainQueue::main().runUntilIdle();
        ASSERT_TRUE(tap("Send by E-mail"));
        // The alert is re-read from the top controller on each call, because it appears only after
        // the helper ends.
        auto alert = [&] { return std::dynamic_pointer_cast<ui::AlertController>(window->topViewController()); };
        // The helper's end comes back from its waiting thread.
        platform::MainQueue::main().runUntil([&] { return alert() != nullptr; }, 20);
        platform::MainQueue::main().advance(1);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Notes.txt was not sent");
        EXPECT_EQ(alert()->message().value_or("").rfind(c.says, 0), 0u) << alert()->message().value_or("");
        // Return dismisses the alert so the next case starts with the sheet alone.
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
        platform::MainQueue::main().advance(1);
    }
    setenv("PATH", oldPath.c_str(), 1);
}
