#include "vexo/SessionFixture.h"

#include "vexo/TULKDocTypeDetail.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOSlideShowViewController.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "support/UiTestSupport.h"

#include <optional>

namespace vexo::test {
namespace {

using Calls = std::vector<std::string>;

class VEXODocumentViewControllerTest : public SessionFixture {
protected:
    // Presents the document screen over a root that takes the unwind action.
    std::shared_ptr<VEXODocumentViewController> present(std::shared_ptr<VEXODocSession> session)
    {
        root->addUnwindAction(VEXODocumentViewController::UnwindAction, [this](ui::StoryboardSegue&) { ++unwinds; });
        ui.show(root);
        auto screen = VEXODocumentViewController::viewControllerForSession(session, 0);
        install(*screen);
        root->presentViewController(screen, false);
        ui.runUntilIdle();
        return screen;
    }

    void install(VEXODocumentViewController& screen)
    {
        screen.setShareHandler([this](const TULKHandlerInfo& info, std::function<void()>) { sent.push_back(info); });
        screen.setOpenPdfInHandler([this](const TULKHandlerInfo& info, std::function<void()>) { sent.push_back(info); });
        screen.setSaveAsHandler([this](const std::shared_ptr<ui::ViewController>&, const std::string& name,
                                    const std::shared_ptr<VEXODocSession>&) { saveAsNames.push_back(name); });
        screen.setOpenUrlHandler([this](const std::shared_ptr<ui::ViewController>&, const platform::Url& url) {
            openedUrls.push_back(url.absoluteString());
        });
    }

    orvanta::test::UiTestSupport ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    int unwinds = 0;
    std::vector<TULKHandlerInfo> sent;
    std::vector<std::string> saveAsNames;
    std::vector<std::string> openedUrls;
};

TEST_F(VEXODocumentViewControllerTest, MakesNoScreenWithoutAnOpenSession)
{
    EXPECT_EQ(VEXODocumentViewController::viewControllerForSession(nullptr, 0), nullptr);
    auto session = open();
    session->close();
    EXPECT_EQ(VEXODocumentViewController::viewControllerForSession(session, 0), nullptr);
}

TEST_F(VEXODocumentViewControllerTest, ShowsAButtonPerInstalledHandlerAndSaveOnlyWhenWritable)
{
    auto screen = present(open());
    for (auto identifier : { "doneButton", "saveButton", "saveAsButton", "shareButton", "openPdfInButton" })
        EXPECT_TRUE(ui.findView(identifier)) << identifier;
    for (auto identifier : { "saveToButton", "savePdfButton", "openInButton" })
        EXPECT_FALSE(ui.findView(identifier)) << identifier;
    EXPECT_EQ(fileState->calls, (Calls { "firstPage", "shown" }));

    fileState->readonly = true;
    auto readonly = VEXODocumentViewController::viewControllerForSession(open(), 0);
    readonly->loadViewIfNeeded();
    readonly->viewWillAppear(false);
    EXPECT_FALSE(readonly->buttonWithIdentifier("saveButton"));
    EXPECT_TRUE(readonly->buttonWithIdentifier("doneButton"));
}

TEST_F(VEXODocumentViewControllerTest, DoneWithoutChangesClosesTheSessionAndUnwinds)
{
    auto session = open();
    present(session);
    ASSERT_TRUE(ui.tap(ui.findView("doneButton")));
    ui.runUntilIdle();
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(fileState->calls.back(), "closed");
    EXPECT_EQ(unwinds, 1);
}

TEST_F(VEXODocumentViewControllerTest, DoneWithChangesAsksThenSavesCopiesBackAndCloses)
{
    auto session = open();
    auto screen = present(session);
    screen->insertText(" again");
    EXPECT_TRUE(screen->documentHasBeenModified());
    ui.tap(ui.findView("doneButton"));
    ui.advance(1);
    ASSERT_TRUE(ui.presentedAlert());
    EXPECT_FALSE(session->isClosed());
    ASSERT_TRUE(ui.chooseAlertAction("Save"));
    ui.runUntilIdle();
    EXPECT_EQ(fileState->calls, (Calls { "firstPage", "shown", "saved", "copyBack", "closed" }));
    EXPECT_EQ(read(workingCopy), "hello again");
}

TEST_F(VEXODocumentViewControllerTest, DiscardClosesWithoutSaving)
{
    auto session = open();
    auto screen = present(session);
    screen->insertText("x");
    ui.tap(ui.findView("doneButton"));
    ui.advance(1);
    ASSERT_TRUE(ui.chooseAlertAction("Discard"));
    ui.runUntilIdle();
    EXPECT_EQ(fileState->calls, (Calls { "firstPage", "shown", "discarded", "closed" }));
    EXPECT_EQ(read(workingCopy), "hello");
}

// A copy back that fails is told at once, whether the user saved from the
// toolbar or from Done's question; the screen stays, and as long as the copy
// back is pending Done asks again, each failed Save says so again, and only
// Discard lets the changes go.
TEST_F(VEXODocumentViewControllerTest, FailedCopyBackIsToldEveryTimeAndKeepsTheScreen)
{
    for (bool fromDone : { false, true }) {
        SCOPED_TRACE(fromDone ? "save from Done" : "save button");
        fileState = std::make_shared<FakeFileState>(workingCopy);
        fileState->copyBackSucceeds = false;
        auto session = open();
        auto screen = present(session);
        screen->insertText(" edited");
        ui.runUntilIdle();
        auto saveFails = [&](bool throughDone) {
            if (throughDone) {
                ui.tap(ui.findView("doneButton"));
                ui.advance(1);
                ASSERT_TRUE(ui.chooseAlertAction("Save"));
            } else {
                ui.tap(ui.findView("saveButton"));
            }
            ui.advance(1);
            auto alert = ui.presentedAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "File could not be saved");
            EXPECT_NE(alert->message().value_or("").find("\u201cStorage/Working.docx\u201d"), std::string::npos);
            EXPECT_NE(alert->message().value_or("").find("Orvanta keeps them"), std::string::npos);
            ASSERT_TRUE(ui.chooseAlertAction("Dismiss"));
            EXPECT_FALSE(session->isClosed());
            EXPECT_EQ(unwinds, 0);
        };
        saveFails(fromDone);
        EXPECT_FALSE(screen->documentHasBeenModified());
        EXPECT_TRUE(screen->buttonWithIdentifier("saveButton")->isEnabled()) << "the copy back is still pending";
        saveFails(true);

        ui.tap(ui.findView("doneButton"));
        ui.advance(1);
        ASSERT_TRUE(ui.presentedAlert());
        EXPECT_EQ(ui.presentedAlert()->title(), "Save changes?");
        ASSERT_TRUE(ui.chooseAlertAction("Discard"));
        EXPECT_TRUE(session->isClosed());
        EXPECT_EQ(fileState->calls.back(), "closed");
        EXPECT_EQ(fileState->calls[fileState->calls.size() - 2], "discarded");
        EXPECT_EQ(unwinds, 1);
        unwinds = 0;
        ui.advance(1);
    }
}

// Typing reaches the document through the first responder once a page is
// tapped; a read-only document's Done question can only drop the changes.
TEST_F(VEXODocumentViewControllerTest, TappedPageTakesTypingAndReadonlyDoneOffersDiscard)
{
    fileState->readonly = true;
    auto session = open();
    auto screen = present(session);
    EXPECT_FALSE(screen->isFirstResponder());
    ASSERT_TRUE(ui.tap(ui.findView("page0")));
    auto responder = ui::Responder::currentFirstResponder();
    ASSERT_EQ(responder, screen);
    ASSERT_TRUE(responder->canInsertText());
    responder->insertText(" there");
    EXPECT_TRUE(screen->documentHasBeenModified());

    ui.tap(ui.findView("doneButton"));
    ui.advance(1);
    auto alert = ui.presentedAlert();
    ASSERT_TRUE(alert);
    std::vector<std::string> titles;
    for (auto& action : alert->actions())
        titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string> { "Discard", "Cancel" }));
    ASSERT_TRUE(ui.chooseAlertAction("Discard"));
    ui.runUntilIdle();
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
    EXPECT_EQ(read(workingCopy), "hello");
}

TEST_F(VEXODocumentViewControllerTest, SaveFailureShowsTheEngineError)
{
    ScriptedDocumentScript script;
    script.saveResults = { { SaveResultFailed, ErrorSaveFailed } };
    auto screen = present(open(script));
    screen->insertText("x");
    ui.runUntilIdle();
    ui.tap(ui.findView("saveButton"));
    ui.advance(1);
    auto alert = ui.presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The document could not be saved.");
}

TEST_F(VEXODocumentViewControllerTest, SharingPreparesTheFileInTheLibraryFolder)
{
    auto screen = present(open());
    ui.tap(ui.findView("shareButton"));
    ui.runUntilIdle();
    ui.tap(ui.findView("openPdfInButton"));
    ui.runUntilIdle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].filename, "Working.docx");
    EXPECT_EQ(sent[0].path, folder.file("send/Working.docx"));
    EXPECT_EQ(read(sent[0].path), "hello");
    EXPECT_EQ(sent[0].button, ui.findView("shareButton"));
    EXPECT_EQ(sent[0].presentingVc, screen);
    EXPECT_EQ(sent[1].filename, "Working.pdf");
    EXPECT_EQ(read(sent[1].path).substr(0, 5), "%PDF-");
    ui.tap(ui.findView("saveAsButton"));
    EXPECT_EQ(saveAsNames, std::vector<std::string> { "Working.docx" });
}

TEST_F(VEXODocumentViewControllerTest, LinksGoToTheOpenUrlHandler)
{
    ScriptedDocumentScript script;
    script.links = { { 0, "https://example.org/a" } };
    auto screen = present(open(script));
    screen->tapPage(0, 10, 10);
    ui.runUntilIdle();
    EXPECT_EQ(openedUrls, std::vector<std::string> { "https://example.org/a" });
}

TEST_F(VEXODocumentViewControllerTest, SlideShowStepsWithinTheReportedSlides)
{
    ScriptedDocumentScript script;
    script.pageCount = 3;
    auto show = VEXOSlideShowViewController::viewControllerForSession(open(script));
    ui.runUntilIdle();
    show->updatePageCount(2, false);
    show->next();
    show->next();
    EXPECT_EQ(show->currentSlide(), 1);
    show->updatePageCount(3, true);
    show->next();
    EXPECT_EQ(show->currentSlide(), 2);
    show->previous();
    EXPECT_EQ(show->currentSlide(), 1);
}

TEST(TULKDocTypeDetailTest, GivesAnIconAndColourPerFamily)
{
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypeDocx), "doctype-word");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypeXls), "doctype-sheet");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypePptx), "doctype-slides");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypePdf), "doctype-pdf");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypeText), "doctype-text");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(DocTypeMetafile), "doctype-image");
    EXPECT_EQ(TULKDocTypeDetail::docTypeIcon(13), "doctype-other");
    EXPECT_EQ(TULKDocTypeDetail::docTypeColor(DocTypeDoc), TULKDocTypeDetail::docTypeColor(DocTypeDocx));
    EXPECT_NE(TULKDocTypeDetail::docTypeColor(DocTypeDoc), TULKDocTypeDetail::docTypeColor(DocTypePdf));
}

}  // namespace
}  // namespace vexo::test
