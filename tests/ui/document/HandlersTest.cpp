#include "ui/document/OpenInHelper.h"
#include "ui/document/SaveHandlers.h"
#include "ui/document/SaveScenes.h"
#include "ui/document/SaveViewController.h"

#include "records/RecordsFixture.h"

#include "engine/AppDocumentViewController.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"

#include "platform/base/FailureReason.h"
#include "platform/base/Localization.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/RecordingDocumentHandoff.h"
#include "platform/ui/RecordingUrlOpener.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

const std::vector<std::string> SendAndSaveButtons { "saveAsButton", "saveToButton", "savePdfButton", "openInButton",
    "shareButton", "openPdfInButton" };

class HandlersTest : public RecordsFixture {
protected:
    HandlersTest()
    {
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
        ui::StoryboardDefinition home;
        SaveScenes::addTo(home);
        ui::Storyboard::registerStoryboard(SaveViewController::StoryboardName, std::move(home));
        OpenInHelper::setCurrent(nullptr);
        ui::DocumentInteractionController::setHandoff(handoff);
        ui::Application::shared().setUrlOpener(opener);
    }

    ~HandlersTest() override
    {
        OpenInHelper::setCurrent(nullptr);
        if (auto menu = ui::DocumentInteractionController::shownMenu())
            menu->dismissMenuAnimated(false);
        ui::DocumentInteractionController::setHandoff(nullptr);
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
    }

    // Opens Documents/name as the application does, handlers installed, and
    // shows its screen over the root.
    void openScreen(const std::string& name, vexo::ScriptedDocumentScript script = {},
        std::shared_ptr<vexo::VEXODocumentSettings> settings = DocumentSettingsFactory::defaultDocumentSettings())
    {
        openScreen(document(name, "original"), std::move(script), std::move(settings));
    }

    void openScreen(std::shared_ptr<AppFileLocal> opened, vexo::ScriptedDocumentScript script = {},
        std::shared_ptr<vexo::VEXODocumentSettings> settings = DocumentSettingsFactory::defaultDocumentSettings())
    {
        file = std::move(opened);
        record = database()->stateForPath(file);
        record->prepareInternalFileWithProgress([](double, TransferState) {});
        run();
        backend->setDefaultScript(std::move(script));
        session = record->createSession(settings);
        screen = AppDocumentViewController::viewControllerForSession(session, 0);
        ASSERT_TRUE(screen);
        SaveViewController::setOrvantaHandlers(screen, settings);
        root->presentViewController(screen, false);
        settle();
    }

    static void settle()
    {
        auto& queue = platform::MainQueue::main();
        queue.runUntilIdle();
        queue.advance(1);
        queue.runUntilIdle();
    }

    std::shared_ptr<SaveViewController> dialog() const
    {
        return std::dynamic_pointer_cast<SaveViewController>(screen->presentedViewController());
    }

    std::shared_ptr<ui::AlertController> alert() const
    {
        auto shown = dialog();
        return shown ? std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController()) : nullptr;
    }

    void choose(const std::string& title)
    {
        settle();
        auto shown = alert();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->chooseAction(shown->actionWithTitle(platform::localized(title))));
        settle();
    }

    // What the user does in the dialog: opens the folder, types the name, taps Save.
    void confirm(const AppFileRef& folder, const std::string& name)
    {
        auto shown = dialog();
        ASSERT_TRUE(shown);
        shown->didChangeFolder(folder);
        shown->textField()->setText(name);
        shown->saveButtonWasTapped();
    }

    static std::shared_ptr<AppFileLocal> documents() { return AppFileLocal::documentFilePath(""); }

    static std::string failureMessage(int code)
    {
        return "Saving the file failed.\nError code OV" + std::to_string(code);
    }

    std::string workingCopy() const { return read(record->absoluteInternalPath()); }
    void pdfToTheCloud(bool ok);

    std::shared_ptr<ui::RecordingDocumentHandoff> handoff = std::make_shared<ui::RecordingDocumentHandoff>();
    std::shared_ptr<ui::RecordingUrlOpener> opener = std::make_shared<ui::RecordingUrlOpener>();
    std::shared_ptr<AppFileLocal> file;
    std::shared_ptr<AppFileState> record;
    std::shared_ptr<vexo::VEXODocSession> session;
    std::shared_ptr<vexo::VEXODocumentViewController> screen;
};

vexo::ScriptedDocumentScript edited(std::deque<std::pair<int, int>> saveResults = {})
{
    vexo::ScriptedDocumentScript script;
    script.modified = true;
    script.content = "edited";
    script.saveResults = std::move(saveResults);
    return script;
}

std::shared_ptr<FakeAppFile> cloudFolder()
{
    auto folder = std::make_shared<FakeAppFile>("Dropbox");
    folder->isDir_ = true;
    return folder;
}

}  // namespace

TEST_F(HandlersTest, SettingsFlagsChooseTheButtonsAndSaveToNeverShows)
{
    struct Case {
        const char* off;
        void (Settings::*set)(bool);
    };
    for (const auto& c : std::vector<Case> { { "", nullptr }, { "saveAsButton", &Settings::setSaveAsEnabled },
             { "savePdfButton", &Settings::setSavePdfEnabled }, { "openInButton", &Settings::setOpenInEnabled },
             { "shareButton", &Settings::setShareEnabled }, { "openPdfInButton", &Settings::setOpenPdfInEnabled } }) {
        auto settings = DocumentSettingsFactory::defaultDocumentSettings();
        if (c.set)
            ((*settings).*c.set)(false);
        openScreen("Doc.docx", {}, settings);
        for (const auto& button : SendAndSaveButtons) {
            bool expected = button != "saveToButton" && button != c.off;
            EXPECT_EQ(bool(screen->buttonWithIdentifier(button)), expected) << button << " with " << c.off << " off";
        }
        EXPECT_EQ(screen->settings(), settings);
        root->dismissViewController(false);
        settle();
    }
}

TEST_F(HandlersTest, OtherSettingsGetOnlyTheLinkHandler)
{
    vexo::ScriptedDocumentScript script;
    script.links = { { 0, "https://example.org/a" } };
    auto settings = std::make_shared<vexo::VEXODocumentSettings>();
    openScreen("Doc.docx", script, settings);
    for (const auto& button : SendAndSaveButtons)
        EXPECT_FALSE(screen->buttonWithIdentifier(button)) << button;
    EXPECT_EQ(screen->settings(), settings);

    screen->tapPage(0, 10, 10);
    settle();
    ASSERT_EQ(opener->openedUrls().size(), 1u);
    EXPECT_EQ(opener->openedUrls()[0].absoluteString(), "https://example.org/a");
}

TEST_F(HandlersTest, LinkThatNothingCanOpenIsIgnored)
{
    auto open = SaveHandlers::openUrlHandler();
    open(nullptr, *platform::Url::parse("strange:thing"));
    open(nullptr, *platform::Url::parse("mailto:a@example.org"));
    settle();
    ASSERT_EQ(opener->openedUrls().size(), 1u);
    EXPECT_EQ(opener->openedUrls()[0].scheme(), "mailto");
}

TEST_F(HandlersTest, ClipboardBridgeTakesBothFlagsFromTheSettings)
{
    struct Case {
        bool in, out;
    };
    for (const auto& c : std::vector<Case> { { true, false }, { false, true } }) {
        auto settings = DocumentSettingsFactory::defaultDocumentSettings();
        settings->setSystemPasteboardInEnabled(c.in);
        settings->setSystemPasteboardOutEnabled(c.out);
        vexo::ScriptedDocumentScript script;
        script.content = "inside";
        openScreen("Doc.docx", script, settings);
        auto& general = ui::Pasteboard::generalPasteboard();

        general.setString("outside");
        screen->paste();
        settle();
        EXPECT_EQ(backend->lastDocument()->content().find("outside") != std::string::npos, c.in) << c.in;

        general.setString("before");
        screen->selectAll();
        screen->copy();
        settle();
        EXPECT_EQ(general.string() != "before", c.out) << c.out;
        root->dismissViewController(false);
        settle();
    }
}

TEST_F(HandlersTest, SaveAsOfAModifiedDocumentSavesThenCopiesToTheNewFile)
{
    openScreen("Doc.docx", edited());
    screen->saveAs();
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->initialTextFieldText(), "Doc.docx");
    EXPECT_EQ(dialog()->textField()->text(), "Doc");
    EXPECT_FALSE(dialog()->buttonText());

    confirm(documents(), "Copy");
    EXPECT_TRUE(dialog()->activityIndicator()) << "covered while the engine saves";
    settle();

    EXPECT_FALSE(dialog());
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*AppFileLocal::documentFilePath("Copy.docx")));
    EXPECT_FALSE(record->requiresCopyBack());
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Copy.docx"), "edited");
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Doc.docx"), "original");
    EXPECT_EQ(backend->lastDocument()->savedPaths(), std::vector<std::string> { record->absoluteInternalPath() });
    EXPECT_EQ(database()->stateForPath(AppFileLocal::documentFilePath("Copy.docx")), record);
}

TEST_F(HandlersTest, SaveAsOfAnUnmodifiedDocumentCopiesWithoutEngineSave)
{
    openScreen("Doc.docx");
    screen->saveAs();
    settle();
    confirm(documents(), "Copy");
    EXPECT_TRUE(dialog()->activityIndicator()) << "covered while copying";
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(backend->lastDocument()->saveCount(), 0);
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*AppFileLocal::documentFilePath("Copy.docx")));
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Copy.docx"), workingCopy());
}

TEST_F(HandlersTest, SaveAsOntoItsOwnFileAsksFirstAndCancelChangesNothing)
{
    openScreen("Doc.docx", edited());
    screen->saveAs();
    settle();
    confirm(documents(), "Doc");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), platform::localized("File already exists"));
    EXPECT_EQ(alert()->message(), "Overwrite existing file or cancel the operation?\n\nFile: Doc.docx");
    choose("Cancel");
    EXPECT_TRUE(dialog());
    EXPECT_EQ(backend->lastDocument()->saveCount(), 0);

    dialog()->saveButtonWasTapped();
    choose("Overwrite");
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Doc.docx"), "edited");
}

TEST_F(HandlersTest, EngineSaveFailureShowsItsCodeAndLeavesTheRecord)
{
    openScreen("Doc.docx", edited({ { 2, 7 } }));
    screen->saveAs();
    settle();
    confirm(documents(), "Copy");
    settle();
    ASSERT_TRUE(dialog()) << "the dialog stays";
    EXPECT_FALSE(dialog()->activityIndicator());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), platform::localized("File could not be saved"));
    EXPECT_EQ(alert()->message(), failureMessage(7));
    ASSERT_EQ(alert()->actions().size(), 1u);
    EXPECT_EQ(alert()->actions()[0]->title(), platform::localized("Dismiss"));
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::documentsPath() + "/Copy.docx"));

    choose("Dismiss");
    EXPECT_TRUE(dialog()) << "the user may confirm again";
}

TEST_F(HandlersTest, SaveAsToTheCloudWaitsForTheUploadUnderTheOverlay)
{
    openScreen("Doc.docx", edited());
    FakeAppFile::store().holdTransfers = true;
    screen->saveAs();
    settle();
    confirm(cloudFolder(), "Copy");
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->activityIndicator());
    ASSERT_EQ(FakeAppFile::store().pending.size(), 1u);

    FakeAppFile::finishPending(true);
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(FakeAppFile::store().contents["Dropbox/Copy.docx"], "edited");
    EXPECT_EQ(record->relativeUserPath()->displayPath(), "Dropbox/Copy.docx");
}

// The alert names the file that did not receive the document and the one the
// next save copies the kept changes to; a document without saved changes is
// told only that the copy failed, and keeps none.
class FailedSaveAsCopy : public HandlersTest, public testing::WithParamInterface<bool> { };

TEST_P(FailedSaveAsCopy, PointsTheRecordBackAndNamesBothFiles)
{
    bool changed = GetParam();
    if (changed)
        openScreen("Doc.docx", edited());
    else
        openScreen("Doc.docx");
    FakeAppFile::store().failTransfers = true;
    screen->saveAs();
    settle();
    confirm(cloudFolder(), "Copy");
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->activityIndicator());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "File could not be saved");
    if (changed) {
        EXPECT_EQ(alert()->message(),
            "Your changes could not be copied to \u201cDropbox/Copy.docx\u201d. Orvanta keeps them and copies them "
            "back to \u201c" + file->displayPath().value_or("") + "\u201d the next time you save.");
    } else {
        EXPECT_EQ(alert()->message().value_or("").find("\u201cDropbox/Copy.docx\u201d could not be written."), 0u)
            << alert()->message().value_or("");
    }
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
    EXPECT_EQ(record->requiresCopyBack(), changed) << "an untouched copy is no saved change";
}

INSTANTIATE_TEST_SUITE_P(HandlersTest, FailedSaveAsCopy, testing::Bool());

// Done on a document without a file of its own (one handed in) asks, and its
// Save As carries on with Done once the new file is written: the screen
// closes. A Save As that fails or is cancelled leaves the screen and the
// typing as they were.
TEST_F(HandlersTest, SaveAsChosenAtDoneClosesTheScreenOnlyOnceSaved)
{
    enum class Ends { Saved, EngineFails, Cancelled };
    struct Case {
        const char* name;
        Ends ends;
    } cases[] = {
        { "saved", Ends::Saved },
        { "the engine cannot save", Ends::EngineFails },
        { "the dialog is cancelled", Ends::Cancelled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto handed = document("Inbox/Handed.docx", "original");
        openScreen(AppFileLocal::openInFilePath(*handed->url()),
            edited(c.ends == Ends::EngineFails ? std::deque<std::pair<int, int>> { { 2, 7 } }
                                               : std::deque<std::pair<int, int>> {}));
        ASSERT_TRUE(record->isReadonly());
        auto answerDone = [this](const std::string& answer) {
            screen->done();
            settle();
            auto question = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
            ASSERT_TRUE(question);
            ASSERT_TRUE(question->chooseAction(question->actionWithTitle(platform::localized(answer))));
            settle();
        };
        answerDone("Save As");
        ASSERT_TRUE(dialog());
        if (c.ends == Ends::Cancelled) {
            dialog()->cancelButtonWasTapped();
        } else {
            confirm(documents(), "Mine");
        }
        settle();
        if (c.ends == Ends::EngineFails) {
            ASSERT_TRUE(alert()) << "the failure is shown over the dialog";
            choose("Dismiss");
            ASSERT_TRUE(dialog());
            dialog()->cancelButtonWasTapped();
            settle();
        }

        bool saved = c.ends == Ends::Saved;
        EXPECT_EQ(session->isClosed(), saved);
        EXPECT_EQ(screen->presentingViewController() == nullptr, saved);
        EXPECT_EQ(std::filesystem::exists(AppFileLocal::documentsPath() + "/Mine.docx"), saved);
        if (saved) {
            EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Mine.docx"), "edited");
        } else {
            EXPECT_TRUE(screen->documentHasBeenModified()) << "the typing stays";
            answerDone("Discard");
            EXPECT_TRUE(session->isClosed());
        }
        std::filesystem::remove_all(AppFileLocal::documentsPath());
        settle();
    }
}

TEST_F(HandlersTest, SaveAsWhoseSessionHasGoneDismissesTheDialog)
{
    openScreen("Doc.docx");
    auto orphan = record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
    SaveHandlers::saveAsHandler()(screen, "Doc.docx", orphan, {});
    settle();
    ASSERT_TRUE(dialog());
    orphan.reset();
    settle();
    confirm(documents(), "Copy");
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::documentsPath() + "/Copy.docx"));
}

TEST_F(HandlersTest, SaveAsPdfProposesThePdfNameAndAsksBeforeOverwriting)
{
    openScreen("Minutes.docx");
    document("Minutes.pdf", "old pdf");
    screen->savePdf();
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->initialTextFieldText(), "Minutes.pdf");
    EXPECT_EQ(dialog()->textField()->text(), "Minutes");

    confirm(documents(), "Minutes");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Overwrite existing file or cancel the operation?\n\nFile: Minutes.pdf")
        << "names the file it would replace, not the document";
    choose("Overwrite");
    EXPECT_FALSE(dialog());
    EXPECT_EQ(read(AppFileLocal::documentsPath() + "/Minutes.pdf").rfind("%PDF", 0), 0u);
    ASSERT_EQ(backend->lastDocument()->exportedPaths().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(backend->lastDocument()->exportedPaths()[0])) << "temporary file removed";
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file)) << "the document stays tied to its own file";
}

// Save as PDF into a cloud folder whose upload ends as ok says.
void HandlersTest::pdfToTheCloud(bool ok)
{
    openScreen("Minutes.docx");
    FakeAppFile::store().holdTransfers = true;
    screen->savePdf();
    settle();
    confirm(cloudFolder(), "Minutes");
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->activityIndicator()) << "no overlay during the upload";
    ASSERT_EQ(FakeAppFile::store().pending.size(), 1u);
    auto temporary = FakeAppFile::store().pending[0].localPath;
    EXPECT_TRUE(std::filesystem::exists(temporary));

    FakeAppFile::finishPending(ok);
    settle();
    EXPECT_FALSE(std::filesystem::exists(temporary)) << "temporary file removed either way";
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
}

TEST_F(HandlersTest, SaveAsPdfToTheCloudClosesOnlyAfterTheUpload)
{
    pdfToTheCloud(true);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(FakeAppFile::store().contents["Dropbox/Minutes.pdf"].rfind("%PDF", 0), 0u);
}

TEST_F(HandlersTest, SaveAsPdfWhoseUploadFailsNamesTheFile)
{
    pdfToTheCloud(false);
    ASSERT_TRUE(dialog());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), std::optional<std::string>("\u201cDropbox/Minutes.pdf\u201d could not be written."));
}

TEST_F(HandlersTest, PdfExportFailureShowsTheEngineCode)
{
    vexo::ScriptedDocumentScript script;
    script.exportResults = { { 1, 5 } };
    openScreen("Minutes.docx", script);
    screen->savePdf();
    settle();
    confirm(documents(), "Minutes");
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->activityIndicator());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), failureMessage(5));
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::documentsPath() + "/Minutes.pdf"));
}

TEST_F(HandlersTest, OpenInTellsTheEngineOnceWhenTheMenuEnds)
{
    openScreen("Doc.docx");
    auto button = screen->buttonWithIdentifier("openInButton");
    vexo::TULKHandlerInfo info { record->absoluteInternalPath(), "Doc.docx", button, screen };

    for (bool pick : { true, false }) {
        int done = 0;
        SaveHandlers::openInHandler()(info, [&done] { ++done; });
        auto helper = OpenInHelper::current();
        ASSERT_TRUE(helper);
        auto menu = ui::DocumentInteractionController::shownMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu, helper->interactionController());
        EXPECT_EQ(menu->name(), "Doc.docx");
        EXPECT_EQ(menu->anchorView(), button);
        if (pick)
            EXPECT_TRUE(menu->chooseApplication("Text Editor"));
        else
            menu->dismissMenuAnimated(true);
        EXPECT_EQ(done, 1) << pick;
        EXPECT_FALSE(OpenInHelper::current());
        EXPECT_FALSE(helper->interactionController());
    }
    EXPECT_EQ(handoff->sent().size(), 1u);
}

TEST_F(HandlersTest, OpenInWithoutApplicationsShowsNothingAndWaits)
{
    handoff->setApplications({});
    int done = 0;
    SaveHandlers::openInHandler()({ "/tmp/x.docx", "x.docx", nullptr, nullptr }, [&done] { ++done; });
    EXPECT_FALSE(ui::DocumentInteractionController::shownMenu());
    EXPECT_TRUE(OpenInHelper::current()) << "the helper stays until the next open in";
    settle();
    EXPECT_EQ(done, 0);
}

TEST_F(HandlersTest, SecondOpenInReleasesTheFirstWithoutTellingItsEngine)
{
    int first = 0, second = 0;
    std::weak_ptr<OpenInHelper> firstHelper;
    SaveHandlers::openInHandler()({ "/tmp/a.docx", "a.docx", nullptr, nullptr }, [&first] { ++first; });
    firstHelper = OpenInHelper::current();
    SaveHandlers::openInHandler()({ "/tmp/b.docx", "b.docx", nullptr, nullptr }, [&second] { ++second; });
    EXPECT_TRUE(firstHelper.expired());
    ui::DocumentInteractionController::shownMenu()->dismissMenuAnimated(false);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(HandlersTest, ShareSheetIsAnchoredOnTheButtonAndAlwaysTellsTheEngine)
{
    openScreen("Doc.docx");
    auto button = screen->buttonWithIdentifier("shareButton");
    int done = 0;
    SaveHandlers::shareHandler()({ "/tmp/Doc.docx", "Doc.docx", button, screen }, [&done] { ++done; });
    settle();
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_EQ(std::get<platform::Url>(sheet->activityItems()[0]), platform::Url::fileURLWithPath("/tmp/Doc.docx"));
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), button);
    EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(), button->bounds());

    EXPECT_TRUE(sheet->finish(std::nullopt, false));
    settle();
    EXPECT_EQ(done, 1);
}

// Save As and Save as PDF given the name of a folder refuse it, offer no
// overwrite, and keep the folder with all it holds and the dialog open.
TEST_F(HandlersTest, NamesOfFoldersAreRefusedBySaveAsAndSaveAsPdf)
{
    openScreen("Minutes.docx", edited());
    for (bool pdf : { false, true }) {
        SCOPED_TRACE(pdf ? "Save as PDF" : "Save As");
        std::string folder = pdf ? "Minutes copy.pdf" : "Minutes copy.docx";
        document(folder + "/inside.txt", "kept");
        if (pdf)
            screen->savePdf();
        else
            screen->saveAs();
        settle();
        confirm(documents(), "Minutes copy");
        settle();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "A folder has that name");
        EXPECT_FALSE(alert()->actionWithTitle("Overwrite"));
        choose("Continue");
        EXPECT_EQ(read(AppFileLocal::documentsPath() + "/" + folder + "/inside.txt"), "kept");
        ASSERT_TRUE(dialog()) << "the dialog stays for another name";
        EXPECT_TRUE(record->relativeUserPath()->isEqual(*file));
        dialog()->dismissViewController(false);
        settle();
    }
}

// The document's file deleted by another program: Save refuses to bring it
// back unasked and says why; Save As to the same name is the user's choice
// and writes it.
TEST_F(HandlersTest, SaveAsWritesTheOwnFileThatSaveRefusedToRecreate)
{
    openScreen("Gone.docx", edited());
    std::filesystem::remove(file->url()->path());
    screen->save();
    settle();
    EXPECT_FALSE(std::filesystem::exists(file->url()->path()));
    EXPECT_EQ(record->copyBackError(), platform::FileError::make(platform::FileError::FileGone));
    auto told = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(told);
    EXPECT_NE(told->message()->find("use Save As"), std::string::npos) << *told->message();
    ASSERT_TRUE(told->chooseAction(told->actionWithTitle("Save As")));
    settle();

    confirm(documents(), "Gone");
    settle();
    EXPECT_FALSE(dialog()) << "the dialog closed after the copy";
    EXPECT_EQ(read(file->url()->path()), "edited");
    EXPECT_FALSE(record->requiresCopyBack());
}
