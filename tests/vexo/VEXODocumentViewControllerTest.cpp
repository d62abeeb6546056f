#include "vexo/SessionFixture.h"

#include "vexo/DocType.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/TULKDocTypeDetail.h"
#include "vexo/TULKPasteboard.h"
#include "vexo/VEXODoc.h"
#include "vexo/PageTiling.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOPageView.h"
#include "vexo/VEXOSlideShowViewController.h"

#include "platform/base/FailureReason.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewController.h"
#include "support/UiTestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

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
                                    const std::shared_ptr<VEXODocSession>&,
                                    std::function<void()>) { saveAsNames.push_back(name); });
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

// A picture or a PDF is shown, not edited: typing, keys and clicks reach
// nothing, Save and Save As are off, sending on and Done work without asking.
TEST_F(VEXODocumentViewControllerTest, PicturesAndPdfsAreShownNotEdited)
{
    for (int type : { int(DocTypePdf), int(DocTypeImage), int(DocTypeDocx) }) {
        SCOPED_TRACE(type);
        bool shownOnly = type != DocTypeDocx;
        fileState = std::make_shared<FakeFileState>(workingCopy, type);
        auto session = open();
        auto screen = present(session);
        ASSERT_TRUE(ui.tap(ui.findView("page0")));
        auto responder = ui::Responder::currentFirstResponder();
        ASSERT_EQ(responder, screen);
        EXPECT_EQ(responder->canInsertText(), !shownOnly);
        responder->insertText("typed");
        EXPECT_EQ(responder->moveCaret(ui::CaretMovement::Right, false), !shownOnly);
        EXPECT_EQ(screen->documentHasBeenModified(), !shownOnly);
        EXPECT_EQ(ui.findView("saveButton") != nullptr, !shownOnly);
        EXPECT_EQ(ui.findView("saveAsButton") != nullptr, !shownOnly);
        EXPECT_TRUE(ui.findView("shareButton"));

        ui.tap(ui.findView("doneButton"));
        ui.advance(1);
        if (!shownOnly) {
            ASSERT_TRUE(ui.chooseAlertAction("Discard"));
            ui.runUntilIdle();
        }
        EXPECT_TRUE(session->isClosed());
        EXPECT_EQ(std::count(fileState->calls.begin(), fileState->calls.end(), "saved"), 0);
        ui.advance(1);
    }
}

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
// tapped. Done asks truthfully: a read-only document (new from a template, or
// handed in, restored or not) has no file of its own, so its question offers
// Save As, which brings up the save dialog; so does a file that cannot be
// written, or whose last save failed for a reason that stays, and the
// question says why. Others offer Save. Changes that have not reached the
// file are never called saved. Every question names its document.
TEST_F(VEXODocumentViewControllerTest, DoneAsksTruthfullyAndOffersSaveAsForADocumentWithoutAFileOfItsOwn)
{
    namespace FileError = platform::FileError;
    struct Case {
        const char* name;
        bool readonly;
        bool typed;  // else a save into the working copy waits for its copy back
        std::optional<platform::Error> refusal;
        std::optional<platform::Error> lastFailure;
        std::string message;
        std::vector<std::string> actions;
    };
    const std::string noFile = "The document has no file of its own yet. Save it as a new file to keep its changes.";
    const std::string notSaved = "The document has changes that have not been saved.";
    const std::string notInFile = "The document has changes that have not been saved to its file yet.";
    const std::vector<std::string> saveAs { "Save As", "Discard", "Cancel" };
    const std::vector<std::string> save { "Save", "Discard", "Cancel" };
    const auto readOnly = FileError::make(FileError::ReadOnlyFile);
    const Case cases[] = {
        { "new, typed", true, true, {}, {}, noFile, saveAs },
        { "new, restored with saved changes", true, false, {}, {}, noFile, saveAs },
        { "own file, typed", false, true, {}, {}, notSaved, save },
        { "own file, copy back pending", false, false, {}, {}, notInFile, save },
        { "own file, copy back failed but may pass", false, false, {}, platform::Error::posix(ENOSPC), notInFile, save },
        { "own read-only file, typed", false, true, readOnly, {}, notSaved + " The file is read-only.", saveAs },
        { "own file, save failed for good", false, false, {}, readOnly, notInFile + " The file is read-only.", saveAs },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fileState = std::make_shared<FakeFileState>(workingCopy);
        fileState->readonly = c.readonly;
        fileState->copyBackPending = !c.typed;
        fileState->refusal = c.refusal;
        fileState->lastCopyBackError = c.lastFailure;
        saveAsNames.clear();
        auto session = open();
        auto screen = present(session);
        if (c.typed) {
            screen->resignFirstResponder();
            ASSERT_TRUE(ui.tap(ui.findView("page0")));
            auto responder = ui::Responder::currentFirstResponder();
            ASSERT_EQ(responder, screen);
            ASSERT_TRUE(responder->canInsertText());
            responder->insertText(" there");
            EXPECT_TRUE(screen->documentHasBeenModified());
        }

        ui.tap(ui.findView("doneButton"));
        ui.advance(1);
        auto alert = ui.presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.message + "\n\nDocument: Working.docx");
        std::vector<std::string> titles;
        for (auto& action : alert->actions())
            titles.push_back(action->title());
        EXPECT_EQ(titles, c.actions);
        ASSERT_TRUE(alert->preferredAction());
        EXPECT_EQ(alert->preferredAction()->title(), c.actions.front()) << "Return saves";
        if (c.actions == saveAs) {
            ASSERT_TRUE(ui.chooseAlertAction("Save As"));
            ui.advance(1);
            EXPECT_EQ(saveAsNames, std::vector<std::string> { "Working.docx" }) << "the save dialog comes up";
            EXPECT_FALSE(session->isClosed()) << "the screen waits for the save";
            ui.tap(ui.findView("doneButton"));
            ui.advance(1);
        }
        ASSERT_TRUE(ui.chooseAlertAction("Discard"));
        ui.runUntilIdle();
        EXPECT_TRUE(session->isClosed());
        EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
        EXPECT_EQ(read(workingCopy), "hello");
        ui.advance(1);
    }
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

// A file whose encoding cannot hold the text, or was not told for certain, is
// written in UTF-8 only once the user says so: Cancel leaves it unsaved, Save
// in UTF-8 lets the engine and saves again, from Done's question too.
TEST_F(VEXODocumentViewControllerTest, AnEncodingThatCannotHoldTheTextAsksBeforeUtf8)
{
    for (int code : { ErrorEncodingCannotHold, ErrorEncodingUncertain }) {
        SCOPED_TRACE(code);
        ScriptedDocumentScript script;
        script.saveResults = { { SaveResultFailed, code }, { SaveResultFailed, code }, { SaveResultSaved, ErrorNone } };
        auto session = open(script);
        auto screen = present(session);
        auto document = backend->lastDocument();
        screen->insertText("x");
        ui.runUntilIdle();
        ui.tap(ui.findView("saveButton"));
        ui.advance(1);
        ASSERT_TRUE(ui.presentedAlert());
        EXPECT_EQ(ui.presentedAlert()->title(), "Save in UTF-8?");
        ASSERT_TRUE(ui.chooseAlertAction("Cancel"));
        ui.advance(1);
        EXPECT_FALSE(document->utf8Allowed());
        EXPECT_TRUE(screen->documentHasBeenModified());

        ui.tap(ui.findView("doneButton"));
        ui.advance(1);
        ASSERT_TRUE(ui.chooseAlertAction("Save"));
        ui.advance(1);
        ASSERT_TRUE(ui.chooseAlertAction("Save in UTF-8"));
        ui.runUntilIdle();
        EXPECT_TRUE(document->utf8Allowed());
        EXPECT_EQ(document->saveCount(), 3);
        EXPECT_TRUE(session->isClosed());
        ui.advance(1);
    }
}

// A document that never loads shows the engine's alert with the reason,
// whether the failure comes before the screen appears or after; its OK closes
// the screen, so no empty screen stays. An error once pages show keeps it.
TEST_F(VEXODocumentViewControllerTest, LoadFailureTellsWhyAndClosesTheScreen)
{
    struct Case {
        int code;
        bool afterAppearing;
        const char* reason;
    };
    for (auto c : { Case { ErrorCannotOpen, false, "The document is damaged" },
             Case { ErrorPasswordProtected, true, "The document is protected by a password" } }) {
        SCOPED_TRACE(c.code);
        unwinds = 0;
        ScriptedDocumentScript script;
        script.openError = c.code;
        script.holdLoading = c.afterAppearing;
        auto session = open(script);
        if (!c.afterAppearing)
            run();
        present(session);
        if (c.afterAppearing)
            backend->lastDocument()->advanceLoading();
        ui.advance(1);
        auto alert = ui.presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Document error");
        EXPECT_EQ(alert->message().value_or("").rfind(c.reason, 0), 0u) << alert->message().value_or("");
        EXPECT_EQ(unwinds, 0);
        ASSERT_TRUE(ui.chooseAlertAction("OK"));
        ui.runUntilIdle();
        EXPECT_TRUE(session->isClosed());
        EXPECT_EQ(unwinds, 1);
        // The root here only counts the unwind; it takes the screen away itself.
        ui.advance(1);
        root->dismissViewController(false);
        ui.advance(1);
    }

    // An engine error once the document shows is told, and the screen stays.
    unwinds = 0;
    auto session = open();
    present(session);
    backend->lastDocument()->reportError(ErrorEngineFailed);
    ui.advance(1);
    auto alert = ui.presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), TULKDocErrorHandler::messageForError(ErrorEngineFailed));
    ASSERT_TRUE(ui.chooseAlertAction("OK"));
    ui.advance(1);
    EXPECT_FALSE(session->isClosed());
    EXPECT_EQ(unwinds, 0);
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

// A plain-text clipboard bridge in memory.
class MemoryPasteboard : public TULKPasteboard {
public:
    bool TULKPasteboard_hasStrings() const override { return text.has_value(); }
    std::optional<std::string> TULKPasteboard_string() const override { return text; }
    void TULKPasteboard_setString(const std::string& value) override
    {
        text = value;
        ++changes;
    }
    std::int64_t TULKPasteboard_changeCount() const override { return changes; }
    std::optional<std::string> text;
    std::int64_t changes = 0;
};

class DocumentEditingTest : public VEXODocumentViewControllerTest {
protected:
    std::shared_ptr<VEXODocumentViewController> presentText(const std::string& text)
    {
        ScriptedDocumentScript script;
        script.content = text;
        auto screen = present(open(script));
        screen->setPasteboard(pasteboard);
        document = backend->lastDocument();
        return screen;
    }

    // The frame the automation tree shows for the view, in the pages' content.
    ui::Rect frameOf(const std::string& identifier)
    {
        ui.runUntilIdle();
        auto view = ui.findView(identifier);
        return view && !view->isHidden() ? view->frame() : ui::Rect();
    }

    std::vector<ui::Rect> selectionFrames()
    {
        ui.runUntilIdle();
        std::vector<ui::Rect> frames;
        for (auto& view : ui.findView("documentPages")->subviews()) {
            if (view->accessibilityIdentifier() == "selection" && !view->isHidden())
                frames.push_back(view->frame());
        }
        return frames;
    }

    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<ScriptedDocument> document;
};

// The screen takes the keyboard when it appears; the caret stands where the
// engine reports it, scaled from the page's points, and moves with typing and
// the arrow keys; Shift with a movement key selects.
TEST_F(DocumentEditingTest, CaretFollowsTypingAndKeysAndShiftSelects)
{
    auto screen = presentText("ab\ncd");
    ASSERT_EQ(ui::Responder::currentFirstResponder(), screen);
    auto page = ui.findView("page0")->frame();
    double scale = page.width() / 595;
    auto caret = frameOf("caret");
    EXPECT_NEAR(caret.x(), page.x() + (ScriptedDocument::TextLeft + 2 * ScriptedDocument::CharWidth) * scale, 0.01);
    EXPECT_NEAR(caret.y(), page.y() + (ScriptedDocument::TextTop + ScriptedDocument::LineHeight) * scale, 0.01);
    EXPECT_NEAR(caret.height(), ScriptedDocument::LineHeight * scale, 0.01);
    EXPECT_GE(caret.width(), 1.0);
    // A light band around the dark caret keeps it visible on dark backgrounds.
    auto halo = frameOf("caretHalo");
    EXPECT_NEAR(halo.x(), caret.x() - 1, 0.01);
    EXPECT_NEAR(halo.width(), caret.width() + 2, 0.01);
    EXPECT_NEAR(halo.height(), caret.height() + 2, 0.01);
    auto haloView = ui.findView("caretHalo");
    auto caretView = ui.findView("caret");
    EXPECT_GT(haloView->backgroundColor()->red, 0.8);
    EXPECT_LT(caretView->backgroundColor()->red, 0.2);
    auto& order = ui.findView("documentPages")->subviews();
    EXPECT_LT(std::find(order.begin(), order.end(), haloView), std::find(order.begin(), order.end(), caretView));

    struct Step {
        ui::CaretMovement movement;
        bool extend;
        std::size_t cursor;
    };
    for (auto step : { Step { ui::CaretMovement::Left, false, 4 }, Step { ui::CaretMovement::Up, false, 1 },
             Step { ui::CaretMovement::LineEnd, false, 2 }, Step { ui::CaretMovement::DocumentStart, false, 0 },
             Step { ui::CaretMovement::PageDown, false, 5 }, Step { ui::CaretMovement::LineStart, true, 3 } }) {
        EXPECT_TRUE(ui::Responder::currentFirstResponder()->moveCaret(step.movement, step.extend));
        EXPECT_EQ(document->cursor(), step.cursor) << int(step.movement);
    }
    EXPECT_EQ(document->selectionRange(), std::make_pair(std::size_t(3), std::size_t(5)));
    auto selection = selectionFrames();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_NEAR(selection[0].width(), 2 * ScriptedDocument::CharWidth * scale, 0.01);
    EXPECT_NEAR(frameOf("caret").x(), selection[0].x(), 0.01);

    screen->insertText("XY");
    EXPECT_EQ(document->content(), "ab\nXY");
    EXPECT_TRUE(selectionFrames().empty());
    EXPECT_NEAR(frameOf("caret").x(), page.x() + (ScriptedDocument::TextLeft + 2 * ScriptedDocument::CharWidth) * scale, 0.01);
    EXPECT_TRUE(screen->documentHasBeenModified());
}

// A click places the caret and a drag across the text selects it, through
// the window as the mouse gives them.
TEST_F(DocumentEditingTest, ClickPlacesTheCaretAndADragSelects)
{
    auto screen = presentText("alpha beta\ngamma");
    screen->resignFirstResponder();
    auto page = ui.findView("page0");
    double scale = page->bounds().width() / 595;
    auto at = [&](double column, double line) {
        return page->convertPointToView({ (ScriptedDocument::TextLeft + column * ScriptedDocument::CharWidth) * scale,
                                            (ScriptedDocument::TextTop + (line + 0.5) * ScriptedDocument::LineHeight) * scale },
            nullptr);
    };
    ASSERT_TRUE(ui.window()->tapAt(at(2, 1)));
    EXPECT_EQ(ui::Responder::currentFirstResponder(), screen);
    EXPECT_EQ(document->cursor(), 13u);
    EXPECT_TRUE(ui.window()->selectsByDraggingAt(at(6, 0)));
    ASSERT_TRUE(ui.window()->dragAt(at(6, 0), at(3, 1)));
    EXPECT_EQ(document->selectionRange(), std::make_pair(std::size_t(6), std::size_t(14)));
    EXPECT_EQ(selectionFrames().size(), 2u);
    EXPECT_FALSE(ui.window()->selectsByDraggingAt(ui.findView("doneButton")->convertPointToView({ 5, 5 }, nullptr)));
}

// Editing keys change the text; a read-only screen (editing off) still moves
// but does not edit.
TEST_F(DocumentEditingTest, EditingKeysActAsInAnEditor)
{
    auto screen = presentText("one two");
    struct Case {
        std::vector<std::pair<EditKey, bool>> keys;
        std::string text;
    };
    for (auto& c : { Case { { { EditKey::Backspace, false } }, "one tw" },
             Case { { { EditKey::LineStart, false }, { EditKey::Delete, false } }, "ne tw" },
             Case { { { EditKey::Right, true }, { EditKey::Delete, false } }, "e tw" },
             Case { { { EditKey::Tab, false }, { EditKey::Return, false } }, "\t\ne tw" } }) {
        for (auto [key, extend] : c.keys)
            EXPECT_TRUE(screen->pressKey(key, extend));
        EXPECT_EQ(document->content(), c.text);
    }
    EXPECT_TRUE(screen->tabKey());
    screen->deleteForward();
    EXPECT_EQ(document->content(), "\t\n\t tw");
    screen->settings()->setEditingEnabled(false);
    EXPECT_FALSE(screen->pressKey(EditKey::Backspace, false));
    EXPECT_FALSE(screen->tabKey());
    EXPECT_TRUE(screen->moveCaret(ui::CaretMovement::Left, false));
    EXPECT_EQ(document->content(), "\t\n\t tw");
}

// Select all, cut and paste go through the clipboard bridge.
TEST_F(DocumentEditingTest, CutAndPasteGoThroughTheClipboardBridge)
{
    auto screen = presentText("alpha beta");
    for (int i = 0; i < 4; ++i)
        screen->moveCaret(ui::CaretMovement::Left, true);
    ASSERT_TRUE(screen->canPerformEditAction(ui::EditAction::Cut));
    screen->performEditAction(ui::EditAction::Cut);
    ui.runUntilIdle();
    EXPECT_EQ(pasteboard->text, "beta");
    EXPECT_EQ(document->content(), "alpha ");
    screen->moveCaret(ui::CaretMovement::LineStart, false);
    screen->performEditAction(ui::EditAction::Paste);
    EXPECT_EQ(document->content(), "betaalpha ");

    screen->performEditAction(ui::EditAction::SelectAll);
    screen->performEditAction(ui::EditAction::Copy);
    ui.runUntilIdle();
    EXPECT_EQ(pasteboard->text, "betaalpha ");
    // Nothing selected: a cut changes neither the clipboard nor the text.
    screen->moveCaret(ui::CaretMovement::LineEnd, false);
    auto changes = pasteboard->changes;
    screen->performEditAction(ui::EditAction::Cut);
    ui.runUntilIdle();
    EXPECT_EQ(pasteboard->changes, changes);
    EXPECT_EQ(document->content(), "betaalpha ");

    // Undo takes back the last change, then the one before it.
    ASSERT_TRUE(screen->canPerformEditAction(ui::EditAction::Undo));
    screen->performEditAction(ui::EditAction::Undo);
    EXPECT_EQ(document->content(), "alpha ");
    screen->performEditAction(ui::EditAction::Undo);
    EXPECT_EQ(document->content(), "alpha beta");
    screen->settings()->setEditingEnabled(false);
    EXPECT_FALSE(screen->canPerformEditAction(ui::EditAction::Undo));
}

// A spreadsheet's cell cursor shows as a frame; the pages scroll to keep the
// caret in view as it moves down a long document, and back up.
TEST_F(DocumentEditingTest, CellCursorShowsAndThePagesFollowTheCaret)
{
    ScriptedDocumentScript script;
    script.pageCount = 3;
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line\n";
    script.content = lines;
    present(open(script));
    document = backend->lastDocument();
    auto pages = std::dynamic_pointer_cast<ui::ScrollView>(ui.findView("documentPages"));
    ASSERT_TRUE(pages);
    ui.runUntilIdle();
    // The caret starts after the last line, below the first screen; the
    // screen stays at the top until the user moves it.
    EXPECT_EQ(pages->contentOffset().y, 0);
    auto screen = ui::Responder::currentFirstResponder();
    screen->moveCaret(ui::CaretMovement::Up, false);
    auto caret = frameOf("caret");
    EXPECT_TRUE(pages->bounds().contains({ caret.x(), caret.maxY() })) << pages->bounds().y() << " " << caret.y();
    EXPECT_GT(pages->contentOffset().y, 0);
    screen->moveCaret(ui::CaretMovement::DocumentStart, false);
    caret = frameOf("caret");
    EXPECT_TRUE(pages->bounds().contains({ caret.x(), caret.y() }));

    EXPECT_TRUE(ui.findView("cellCursor")->isHidden());
    EditMarks marks;
    marks.cellCursor = PageMark { 1, { 10, 20, 64, 16 } };
    screen->moveCaret(ui::CaretMovement::Down, false);
    document->reportMarks(marks);
    auto cell = frameOf("cellCursor");
    auto page = ui.findView("page1")->frame();
    double scale = page.width() / 595;
    EXPECT_NEAR(cell.x(), page.x() + 10 * scale, 0.01);
    EXPECT_NEAR(cell.width(), 64 * scale, 0.01);
    EXPECT_TRUE(ui.findView("caret")->isHidden());
    EXPECT_TRUE(ui.findView("caretHalo")->isHidden());
    EXPECT_TRUE(pages->bounds().contains({ cell.x(), cell.y() }));
}

// An engine that takes typing in its own time reports the pages redrawn once
// it has, with the region it redrew; the tiles that show of that region draw
// again then (all of them without a region), and no others.
TEST_F(DocumentEditingTest, TheTilesOfTheRegionTheEngineRedrewRenderAgain)
{
    ScriptedDocumentScript script;
    script.pageCount = 3;
    present(open(script));
    document = backend->lastDocument();
    ui.runUntilIdle();
    auto page = std::dynamic_pointer_cast<VEXOPageView>(ui.findView("page0"));
    ASSERT_GT(page->tileCount(), 1u);
    auto kept = [&] {
        int count = 0;
        for (auto& view : ui.findView("documentPages")->subviews()) {
            if (auto pageView = std::dynamic_pointer_cast<VEXOPageView>(view))
                count += static_cast<int>(pageView->tileCount());
        }
        return count;
    };
    ASSERT_EQ(document->renderCount(), kept()) << "each tile kept is drawn once";
    auto first = page->tileImage(PageTile().key());
    ASSERT_TRUE(first);
    struct Case {
        const char* what;
        std::optional<PageMark> region;
        int renders;
    };
    double scale = page->frame().width() / 595;
    double tile = 256 / scale;  // page points a tile holds at this screen scale
    for (auto& c : { Case { "a word inside one tile", PageMark { 0, { 10, 10, 20, 8 } }, 1 },
             Case { "a line across two tiles", PageMark { 0, { 10, tile + 20, tile + 10, 12 } }, 2 },
             Case { "a page not kept", PageMark { 2, { 10, 10, 20, 8 } }, 0 } }) {
        auto before = document->renderCount();
        document->reportRedrawn(c.region);
        ui.runUntilIdle();
        EXPECT_EQ(document->renderCount() - before, c.renders) << c.what;
    }
    EXPECT_NE(page->tileImage(PageTile().key()), first);
    auto before = document->renderCount();
    document->reportRedrawn();
    ui.runUntilIdle();
    EXPECT_EQ(document->renderCount() - before, kept());
}

// A sheet of 100,000 rows: the screen asks only for the tiles that show (and
// half a screen ahead), none larger than a tile, wherever it is scrolled, and
// lets go of those that went out of view.
TEST_F(DocumentEditingTest, ATallSheetIsDrawnInTilesOfWhatShows)
{
    ScriptedDocumentScript script;
    script.spreadsheet = true;
    script.pageSize = { 40 * 64, 100000 * 12.75 };
    present(open(script));
    document = backend->lastDocument();
    auto pages = std::dynamic_pointer_cast<ui::ScrollView>(ui.findView("documentPages"));
    auto page = std::dynamic_pointer_cast<VEXOPageView>(ui.findView("page0"));
    ui.runUntilIdle();
    auto visible = pages->bounds();
    // A tile is 256 pixels; what shows plus half a screen ahead all round.
    auto most = std::size_t((visible.width() * 1.5 / 256 + 2) * (visible.height() * 2 / 256 + 2));
    for (double y : { 600000.0, pages->maximumContentOffset().y, 0.0 }) {
        SCOPED_TRACE(y);
        auto before = document->renderedRegions().size();
        pages->setContentOffset({ 0, y });
        ui.runUntilIdle();
        auto& regions = document->renderedRegions();
        ASSERT_GT(regions.size(), before);
        EXPECT_LE(regions.size() - before, most);
        EXPECT_LE(page->tileCount(), most);
        double scale = page->frame().width() / script.pageSize.width;
        for (auto at = before; at < regions.size(); ++at) {
            auto& region = regions[at].second;
            EXPECT_LE(region.width * scale, 256.0 + 1e-6);
            // Every tile asked for meets what shows or lies just ahead.
            double top = page->frame().y() + region.y * scale;
            EXPECT_LT(top, pages->bounds().maxY() + visible.height());
            EXPECT_GT(top + region.height * scale, pages->bounds().y() - visible.height());
        }
    }
    EXPECT_GT(page->frame().height(), 1e6) << "the whole sheet can be scrolled to";
}

// Zoom: Ctrl with plus or minus makes the pages larger or smaller about the
// point under the wheel, within bounds; zero brings back the size that fits.
TEST_F(DocumentEditingTest, ZoomKeepsThePointUnderTheWheelAndStaysWithinBounds)
{
    ui.window()->setSize({ 420, 760 });
    ScriptedDocumentScript script;
    script.pageCount = 3;
    auto screen = present(open(script));
    auto pages = std::dynamic_pointer_cast<ui::ScrollView>(ui.findView("documentPages"));
    auto page = ui.findView("page0");
    double fit = page->frame().width();
    ui::Point wheel = pages->convertPointToView({ 300, 400 }, nullptr);
    auto underWheel = [&] { return page->convertPointFromView(wheel, nullptr); };
    auto before = underWheel();
    double width = fit;
    EXPECT_TRUE(screen->zoom(ui::ZoomChange::In, wheel));
    ui.runUntilIdle();
    EXPECT_NEAR(page->frame().width(), width * 1.25, 0.01);
    EXPECT_NEAR(underWheel().x / page->frame().width(), before.x / width, 1e-3) << "the same spot stays under the wheel";
    EXPECT_NEAR(underWheel().y / page->frame().width(), before.y / width, 1e-3);
    EXPECT_TRUE(pages->canScrollHorizontally()) << "a page wider than the window scrolls sideways";
    for (int i = 0; i < 20; ++i)
        screen->zoom(ui::ZoomChange::In, std::nullopt);
    EXPECT_NEAR(page->frame().width(), fit * 4, 0.01);
    auto tile = std::dynamic_pointer_cast<VEXOPageView>(page);
    ui.runUntilIdle();
    EXPECT_GT(tile->tileCount(), 0u);
    for (int i = 0; i < 40; ++i)
        screen->zoom(ui::ZoomChange::Out, std::nullopt);
    EXPECT_NEAR(page->frame().width(), fit * 0.5, 0.01);
    EXPECT_NEAR(page->frame().center().x, pages->bounds().center().x, 0.5) << "a page narrower than the window is centred";
    screen->zoom(ui::ZoomChange::Reset, std::nullopt);
    EXPECT_NEAR(page->frame().width(), fit, 0.01);
    EXPECT_DOUBLE_EQ(screen->zoomScale(), 1.0);

    // From the keyboard, the caret stays where it was on the screen.
    EditMarks marks;
    marks.caret = PageMark { 0, { 80, 100, 1, 12 } };
    backend->lastDocument()->reportMarks(marks);
    ui.runUntilIdle();
    auto caret = ui.findView("caret");
    auto caretBefore = caret->convertPointToView({ 0, 0 }, nullptr);
    screen->zoom(ui::ZoomChange::In, std::nullopt);
    ui.runUntilIdle();
    auto caretAfter = caret->convertPointToView({ 0, 0 }, nullptr);
    EXPECT_NEAR(caretAfter.x, caretBefore.x, 1);
    EXPECT_NEAR(caretAfter.y, caretBefore.y, 12 * 1.25);
}

// A sheet shows its cells at their own size, and the view follows the cell
// cursor wherever the keys take it, the sheet growing to take it in.
TEST_F(DocumentEditingTest, TheViewFollowsTheCellCursorAcrossAndDownASheet)
{
    ui.window()->setSize({ 1280, 800 });
    ScriptedDocumentScript script;
    script.spreadsheet = true;
    script.pageSize = { 5 * 64, 20 * 12.75 };
    auto screen = present(open(script));
    document = backend->lastDocument();
    auto pages = std::dynamic_pointer_cast<ui::ScrollView>(ui.findView("documentPages"));
    auto page = ui.findView("page0");
    EXPECT_GE(page->frame().width(), pages->bounds().width() - 24) << "a sheet fills the width";
    struct Move {
        int column;
        int row;
    };
    for (auto move : { Move { 7, 0 }, Move { 7, 30 }, Move { 40, 300 }, Move { 0, 0 } }) {
        EditMarks marks;
        marks.cellCursor = PageMark { 0, { move.column * 64.0, move.row * 12.75, 64, 12.75 } };
        screen->moveCaret(ui::CaretMovement::Down, false);
        document->reportMarks(marks);
        auto cell = frameOf("cellCursor");
        EXPECT_NEAR(cell.width(), 64 * 96.0 / 72, 0.01) << "cells at their own size";
        EXPECT_TRUE(pages->bounds().contains(cell.origin) && pages->bounds().contains({ cell.maxX() - 0.01, cell.maxY() - 0.01 }))
            << move.column << "," << move.row << ": " << cell.x() << "," << cell.y() << " in " << pages->bounds().x()
            << "," << pages->bounds().y();
        EXPECT_NEAR(cell.x(), page->frame().x() + move.column * 64 * 96.0 / 72, 0.01);
    }
}

// A double click selects the word under it, a triple click its paragraph,
// through the window as the mouse gives them.
TEST_F(DocumentEditingTest, DoubleClickSelectsAWordAndTripleClickAParagraph)
{
    auto screen = presentText("alpha beta gamma\ndelta");
    auto page = ui.findView("page0");
    double scale = page->bounds().width() / 595;
    auto at = page->convertPointToView({ (ScriptedDocument::TextLeft + 7.5 * ScriptedDocument::CharWidth) * scale,
                                           (ScriptedDocument::TextTop + 0.5 * ScriptedDocument::LineHeight) * scale },
        nullptr);
    ASSERT_TRUE(ui.window()->tapAt(at));
    ASSERT_TRUE(ui.window()->doubleTapAt(at));
    EXPECT_EQ(document->selectionRange(), std::make_pair(std::size_t(6), std::size_t(10)));
    ASSERT_TRUE(ui.window()->tripleTapAt(at));
    EXPECT_EQ(document->selectionRange(), std::make_pair(std::size_t(0), std::size_t(16)));
    EXPECT_EQ(ui::Responder::currentFirstResponder(), screen);
}

// Escape belongs to the document only while a spreadsheet's cell is edited
// (its frame and the text cursor both show); otherwise it goes on to whatever
// else the screens have open.
TEST_F(DocumentEditingTest, EscapeIsTakenOnlyWhileACellIsEdited)
{
    auto screen = presentText("55");
    auto cell = PageMark { 0, { 72, 72, 64, 16 } };
    auto caret = PageMark { 0, { 80, 74, 0, 12 } };
    struct Case {
        std::optional<PageMark> cellCursor;
        std::optional<PageMark> caret;
        bool taken;
    };
    for (auto& c : { Case { cell, caret, true }, Case { cell, std::nullopt, false }, Case { std::nullopt, caret, false } }) {
        EditMarks marks;
        marks.cellCursor = c.cellCursor;
        marks.caret = c.caret;
        document->reportMarks(marks);
        ui.runUntilIdle();
        EXPECT_EQ(frameOf("cellCursor").isEmpty(), !c.cellCursor);
        EXPECT_EQ(screen->accessibilityPerformEscape(), c.taken) << bool(c.cellCursor) << bool(c.caret);
    }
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

// The slides beside the one shown are drawn ahead: stepping on shows the
// next slide at once, without waiting for the engine, and slides further
// away are let go.
TEST_F(VEXODocumentViewControllerTest, SlideShowShowsTheNextSlideAtOnceFromItsDrawingAhead)
{
    ScriptedDocumentScript script;
    script.pageCount = 5;
    ui.show(root);
    auto show = VEXOSlideShowViewController::viewControllerForSession(open(script));
    root->presentViewController(show, false);
    show->updatePageCount(5, true);
    // Laid out, then drawn.
    ui.runUntilIdle();
    ui.runUntilIdle();
    auto document = backend->lastDocument();
    auto pagesDrawn = [&] {
        std::set<std::int64_t> pages;
        for (auto& [page, region] : document->renderedRegions())
            pages.insert(page);
        return pages;
    };
    EXPECT_EQ(pagesDrawn(), (std::set<std::int64_t> { 0, 1 }));
    auto slide = std::dynamic_pointer_cast<ui::ImageView>(ui.findView("slide"));
    auto first = slide->image();
    ASSERT_TRUE(first);
    auto renders = document->renderCount();
    show->next();
    EXPECT_NE(slide->image(), first) << "the next slide shows before any new drawing arrives";
    EXPECT_EQ(document->renderCount(), renders + 1) << "only the slide after it is drawn";
    ui.runUntilIdle();
    show->next();
    show->next();
    ui.runUntilIdle();
    auto before = document->renderCount();
    show->previous();
    EXPECT_EQ(document->renderCount(), before + 1) << "two back was let go and is drawn again";
}

// The slide show takes the keys a presenter expects, as the keyboard hands
// them to the first responder, and a click on the slide; steps past either end
// stay put; Escape closes it.
TEST_F(VEXODocumentViewControllerTest, SlideShowTakesThePresenterKeysAClickAndEscape)
{
    ScriptedDocumentScript script;
    script.pageCount = 5;
    ui.show(root);
    auto show = VEXOSlideShowViewController::viewControllerForSession(open(script));
    root->presentViewController(show, false);
    ui.runUntilIdle();
    show->updatePageCount(5, true);
    ASSERT_EQ(ui::Responder::currentFirstResponder(), show);
    auto keys = ui::Responder::currentFirstResponder();
    using M = ui::CaretMovement;
    struct Step {
        std::function<void()> press;
        std::int64_t slide;
        const char* name;
    };
    auto move = [&](M movement) { return [&, movement] { EXPECT_TRUE(keys->moveCaret(movement, false)); }; };
    const Step steps[] = {
        { move(M::Right), 1, "Right" },
        { move(M::Down), 2, "Down" },
        { move(M::PageDown), 3, "Page Down" },
        { [&] { keys->insertText(" "); }, 4, "Space" },
        { move(M::Right), 4, "Right on the last slide" },
        { move(M::Left), 3, "Left" },
        { move(M::Up), 2, "Up" },
        { move(M::PageUp), 1, "Page Up" },
        { move(M::LineEnd), 4, "End" },
        { move(M::LineStart), 0, "Home" },
        { move(M::PageUp), 0, "Page Up on the first slide" },
        { [&] { EXPECT_TRUE(ui.window()->tapAt(ui.findView("slide")->convertPointToView({ 10, 10 }, nullptr))); }, 1,
            "a click on the slide" },
        { [&] { EXPECT_TRUE(ui.tap(ui.findView("nextSlideButton"))); }, 2, "Next" },
        { [&] { keys->insertText("x"); }, 2, "another letter" },
    };
    for (auto& step : steps) {
        step.press();
        EXPECT_EQ(show->currentSlide(), step.slide) << step.name;
    }
    EXPECT_TRUE(keys->accessibilityPerformEscape());
    ui.advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_NE(ui::Responder::currentFirstResponder(), show);
}

// A 4:3 slide keeps its proportions in any window, and every control of the
// slide show stays inside the window.
TEST_F(VEXODocumentViewControllerTest, SlideShowLetterboxesAndKeepsItsControlsInside)
{
    for (auto size : { ui::Size { 420, 760 }, ui::Size { 1280, 500 } }) {
        SCOPED_TRACE(size.width);
        orvanta::test::UiTestSupport window(size);
        ScriptedDocumentScript script;
        script.pageSize = { 720, 540 };
        auto root = std::make_shared<ui::ViewController>();
        window.show(root);
        auto show = VEXOSlideShowViewController::viewControllerForSession(open(script));
        root->presentViewController(show, false);
        window.runUntilIdle();
        show->updatePageCount(1, true);
        window.runUntilIdle();
        auto slide = window.findView("slide")->frame();
        EXPECT_NEAR(slide.width() / slide.height(), 720.0 / 540, 0.01);
        EXPECT_TRUE(slide.width() >= size.width - 0.5 || slide.height() >= size.height - 44 - 0.5);
        ui::Rect inside(0, 0, size.width, size.height);
        for (auto identifier : { "previousSlideButton", "nextSlideButton", "closeSlideShowButton" }) {
            auto frame = window.findView(identifier)->frame();
            EXPECT_GE(frame.x(), 0) << identifier;
            EXPECT_LE(frame.maxX(), size.width) << identifier;
            EXPECT_LE(frame.maxY(), size.height) << identifier;
            EXPECT_GT(frame.width(), 40) << identifier;
        }
        EXPECT_LT(window.findView("nextSlideButton")->frame().maxX(), window.findView("closeSlideShowButton")->frame().x());
    }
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
