/*
 * Tests FileAction, which deletes, copies, renames, moves and shares device and cloud files
 * through alerts, a save dialog, a transfer overlay and a document menu. The fixture reads these
 * screens back: question() is an alert over the root screen, dialog() is the save dialog over it,
 * refusal() is an alert over that dialog, and the overlay is found by its 'Transferring' title in
 * the window. Cloud files are FakeAppFile objects backed by a shared store, whose transfers can be
 * held and then finished one at a time, so progress, failure and cancel can be stepped through.
 * settle() is called after most steps so queued work runs before the screens are checked.
 */
#include "ui/browser/FileAction.h"

#include "ui/document/SaveScenes.h"
#include "ui/document/SaveViewController.h"

#include "records/RecordsFixture.h"
#include "support/TestEnvironment.h"

#include "platform/base/Localization.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RecordingDocumentHandoff.h"
#include "platform/ui/Storyboard.h"
#include "services/http/HttpError.h"
#include <cerrno>

#include <filesystem>
#include <fstream>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Notes whether the handed-over file was still there while it was sent.
class CheckingHandoff final : public ui::RecordingDocumentHandoff {
public:
    // Existence is checked before the send is passed on, so the test sees the file as it was at
    // the moment of hand-over.
    bool send(const platform::Url& url, const std::string& application) override
    {
        existedWhenSent = std::filesystem::exists(url.path());
        return RecordingDocumentHandoff::send(url, application);
    }
    bool existedWhenSent = false;
};

// Depth-first search that returns the view itself or the first match below it. It returns null for
// a null view or when nothing matches.
std::shared_ptr<ui::View> findIn(const std::shared_ptr<ui::View>& view, const std::string& identifier)
{
    if (!view)
        return nullptr;
    if (view->accessibilityIdentifier() == identifier)
        return view;
    // Later subviews lie on top, so they are looked at first.
    const auto& children = view->subviews();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (auto found = findIn(*child, identifier))
            return found;
    return nullptr;
}

class FileActionTest : public RecordsFixture {
protected:
    FileActionTest()
    {
        // Any earlier registration under the save storyboard's name is dropped first, so the save
        // dialog in these tests is built from SaveScenes.
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
        ui::StoryboardDefinition home;
        SaveScenes::addTo(home);
        ui::Storyboard::registerStoryboard(SaveViewController::StoryboardName, std::move(home));
        // Every share sent from a menu reaches the checking handoff; the destructor sets the
        // handoff back to null.
        ui::DocumentInteractionController::setHandoff(handoff);
        root->loadViewIfNeeded();
        settle();
    }

    // Undoes the static registrations and dismisses any menu still shown, so neither a menu nor
    // the handoff carries over into the next test.
    ~FileActionTest() override
    {
        if (auto menu = ui::DocumentInteractionController::shownMenu())
            menu->dismissMenuAnimated(false);
        ui::DocumentInteractionController::setHandoff(nullptr);
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
    }

    // Runs the queue until idle, moves its clock on by 1 so that work scheduled slightly later
    // comes due, then runs it until idle again.
    static void settle()
    {
        auto& queue = platform::MainQueue::main();
        queue.runUntilIdle();
        queue.advance(1);
        queue.runUntilIdle();
    }

    // Returns null when there is no screen, nothing is presented, or the presented controller is
    // of another type.
    template <typename T> std::shared_ptr<T> presentedBy(const std::shared_ptr<ui::ViewController>& screen) const
    {
        return screen ? std::dynamic_pointer_cast<T>(screen->presentedViewController()) : nullptr;
    }

    std::shared_ptr<ui::AlertController> question() const { return presentedBy<ui::AlertController>(root); }
    std::shared_ptr<SaveViewController> dialog() const { return presentedBy<SaveViewController>(root); }
    // Alerts about a chosen destination are presented by the dialog, so this is null whenever no
    // dialog is shown.
    std::shared_ptr<ui::AlertController> refusal() const { return presentedBy<ui::AlertController>(dialog()); }

    static void choose(const std::shared_ptr<ui::AlertController>& alert, const std::string& title)
    {
        ASSERT_TRUE(alert);
        // The title is localized before the lookup, so tests pass the plain English key. A missing
        // action stops the test here, and settle() then lets the choice's effects run.
        ASSERT_TRUE(alert->chooseAction(alert->actionWithTitle(platform::localized(title))));
        settle();
    }

    // The transfer overlay's parts, while it is over the key window.
    std::shared_ptr<ui::View> overlayPart(const std::string& identifier) const
    {
        // Only the first 'titleLabel' found, topmost first, is checked; if its text is not
        // 'Transferring', every overlay part reads as absent.
        auto title = std::dynamic_pointer_cast<ui::Label>(findIn(window, "titleLabel"));
        if (!title || title->text() != "Transferring")
            return nullptr;
        return findIn(title->superview(), identifier);
    }
    bool overlayShown() const { return overlayPart("cancelButton") != nullptr; }
    float bar() const
    {
        auto view = std::dynamic_pointer_cast<ui::ProgressView>(overlayPart("progressView"));
        // Returns -1 when no overlay is shown, a value no progress expectation accepts.
        return view ? view->progress() : -1;
    }
    void cancelOverlay() const
    {
        auto button = std::dynamic_pointer_cast<ui::Control>(overlayPart("cancelButton"));
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    }

    // The user confirms a destination in the save dialog.
    void confirm(const AppFileRef& destination) const
    {
        auto shown = dialog();
        ASSERT_TRUE(shown);
        // Calls the dialog's save handler directly, as though the user had picked this
        // destination.
        shown->onSave()(destination);
    }

    // A path given content is seeded in the store. Without content the service knows no such file,
    // which the failed-deletion cases rely on.
    static std::shared_ptr<FakeAppFile> remote(const std::string& path, std::optional<std::string> content = {})
    {
        if (content)
            FakeAppFile::store().contents[path] = *content;
        return std::make_shared<FakeAppFile>(path);
    }

    // at() throws when fewer transfers are pending, which fails the test instead of reading past
    // the list.
    static FakeAppFile::Transfer& pending(std::size_t index = 0) { return FakeAppFile::store().pending.at(index); }

    bool hasRecord(const AppFileRef& file) { return database()->dictionary().count(file) > 0; }

    // Made for the root screen, so the action's alerts and dialogs appear over root.
    std::shared_ptr<FileAction> action = FileAction::fileActionFromViewController(root);
    std::shared_ptr<CheckingHandoff> handoff = std::make_shared<CheckingHandoff>();
    std::vector<AppFileRef> completed;
    FileAction::FileCompletion onCompletion = [this](const AppFileRef& destination) { completed.push_back(destination); };
};

}  // namespace

TEST_F(FileActionTest, DeleteAsksThenDeletesTheFileAndItsRecord)
{
    struct Case {
        std::string name;
        AppFileRef file;
        std::function<bool()> fileExists;
    };
    auto local = document("Notes.docx");
    auto cloud = remote("Dropbox/Slides.pptx", "slides");
    // The device case checks the file on disk; the cloud case checks the store's contents.
    std::vector<Case> cases {
        { "device", local, [local] { return std::filesystem::exists(local->url()->path()); } },
        { "cloud", cloud, [] { return FakeAppFile::store().contents.count("Dropbox/Slides.pptx") > 0; } },
    };
    for (const auto& c : cases) {
        // The record is created before deleting, so the test can check that its internal copy goes
        // too.
        auto record = database()->stateForPath(c.file);
        std::vector<bool> results;
        bool cancelled = false;
        action->deleteFile(c.file, [&](bool ok) { results.push_back(ok); }, [&] { cancelled = true; });
        settle();

        auto shown = question();
        ASSERT_TRUE(shown) << c.name;
        // The title names the file by the last component of its display path, for example
        // 'Deleting file Slides.pptx'.
        EXPECT_EQ(shown->title(), "Deleting file " + platform::Path::lastPathComponent(*c.file->displayPath()));
        EXPECT_EQ(shown->message(), "Do you wish to delete the file or cancel the operation");
        EXPECT_EQ(shown->preferredStyle(), ui::AlertControllerStyle::Alert);
        ASSERT_EQ(shown->actions().size(), 2u);
        EXPECT_EQ(shown->actions()[0]->title(), "Delete");
        EXPECT_EQ(shown->actions()[0]->style(), ui::AlertActionStyle::Destructive);
        EXPECT_EQ(shown->actions()[1]->style(), ui::AlertActionStyle::Cancel);

        choose(shown, "Delete");
        // Choosing Delete reports true once and never calls the cancel callback.
        EXPECT_EQ(results, std::vector<bool> { true }) << c.name;
        EXPECT_FALSE(cancelled);
        EXPECT_FALSE(c.fileExists()) << c.name;
        EXPECT_FALSE(hasRecord(c.file)) << c.name;
        // Deleting also removes the file's record and the record's internal copy.
        EXPECT_FALSE(std::filesystem::exists(record->absoluteInternalPath())) << c.name;
    }
}

TEST_F(FileActionTest, DecliningOrAFailedDeletionKeepsFileAndRecord)
{
    auto file = document("Notes.docx");
    database()->stateForPath(file);
    int cancels = 0;
    std::vector<bool> results;
    action->deleteFile(file, [&](bool ok) { results.push_back(ok); }, [&] { ++cancels; });
    settle();
    choose(question(), "Cancel");
    // Cancel calls only the cancel callback, exactly once.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(std::filesystem::exists(file->url()->path()));

    // Without callbacks a decline is harmless too.
    action->deleteFile(file, nullptr, nullptr);
    settle();
    choose(question(), "Cancel");

    // The service knows no such file: the deletion fails.
    auto missing = remote("Dropbox/Gone.docx");
    // No content was seeded for this path, so the service has no such file.
    database()->stateForPath(missing);
    action->deleteFile(missing, [&](bool ok) { results.push_back(ok); }, nullptr);
    settle();
    choose(question(), "Delete");
    // The failed deletion reports false and leaves both records in place.
    EXPECT_EQ(results, std::vector<bool> { false });
    EXPECT_TRUE(hasRecord(missing));
    EXPECT_TRUE(hasRecord(file));
}

TEST_F(FileActionTest, CopyOnTheDeviceRefusesAnExistingNameThenCopiesAndCloses)
{
    auto file = document("Report.docx", "report");
    document("Taken.docx", "other");
    action->copyFile(file, onCompletion);
    settle();
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(action->saveVc(), shown);
    // The dialog starts with the source's own name and a 'Copy' button.
    EXPECT_EQ(shown->initialTextFieldText(), "Report.docx");
    EXPECT_EQ(shown->buttonText(), std::optional<std::string>("Copy"));

    // Confirming a name that already exists is refused over the dialog before any transfer starts,
    // so no overlay appears.
    confirm(AppFileLocal::documentFilePath("Taken.docx"));
    settle();
    auto refused = refusal();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title(), "File already exists");
    // The message ends with the destination's name, not the source's.
    EXPECT_EQ(refused->message(), "Cannot complete requested operation\n\nFile: Taken.docx") << "names the destination";
    ASSERT_EQ(refused->actions().size(), 1u);
    EXPECT_EQ(refused->actions()[0]->title(), "Continue");
    EXPECT_EQ(refused->actions()[0]->style(), ui::AlertActionStyle::Cancel);
    EXPECT_FALSE(overlayShown());
    choose(refused, "Continue");
    // The existing file keeps its content, and the dialog is still the same one, ready for another
    // name.
    EXPECT_EQ(read(AppFileLocal::documentFilePath("Taken.docx")->url()->path()), "other");
    EXPECT_EQ(dialog(), shown);

    auto destination = AppFileLocal::documentFilePath("Copy of Report.docx");
    confirm(destination);
    // A device copy shows the overlay until the queue runs. Then the copy holds the source's
    // content, the dialog closes, and the completion receives the destination.
    EXPECT_TRUE(overlayShown());
    settle();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(read(destination->url()->path()), "report");
    EXPECT_EQ(read(file->url()->path()), "report");
    EXPECT_FALSE(dialog());
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(completed[0]->isEqual(*destination));
}

TEST_F(FileActionTest, CopyToTheCloudShowsProgressAndAFailureKeepsTheDialog)
{
    auto file = document("Report.docx", "report");
    // Transfers are held so that progress and the end can be stepped through.
    FakeAppFile::store().holdTransfers = true;
    action->copyFile(file, onCompletion);
    settle();

    auto destination = remote("Dropbox/Report.docx");
    confirm(destination);
    ASSERT_EQ(FakeAppFile::store().pending.size(), 1u);
    EXPECT_TRUE(pending().upload);
    EXPECT_EQ(pending().localPath, file->url()->path());
    // Progress is given in percent; for a single transfer, 40 shows as 0.4 on the bar.
    pending().progress(40, TransferStateInProgress);
    EXPECT_FLOAT_EQ(bar(), 0.4f);

    // The overlay closes at once on failure; the alert and the dialog are checked after the queue
    // runs.
    FakeAppFile::finishPending(false);
    EXPECT_FALSE(overlayShown());
    settle();
    EXPECT_TRUE(dialog());
    auto failure = refusal();
    ASSERT_TRUE(failure) << "the failure says so over the dialog, which stays";
    EXPECT_EQ(failure->title(), "Could not copy Report.docx");
    EXPECT_EQ(failure->message(), "The storage service did not complete the transfer.")
        << "without a failed connection the connection is not blamed";
    choose(failure, "OK");
    EXPECT_TRUE(completed.empty());

    // Another try, no completion given this time: the copy closes the dialog all the same.
    root->dismissViewController(false);
    settle();
    // Transfers now run straight through; the first dialog was dismissed by hand before this
    // second try.
    FakeAppFile::store().holdTransfers = false;
    action->copyFile(file, nullptr);
    settle();
    confirm(destination);
    settle();
    EXPECT_EQ(FakeAppFile::store().contents["Dropbox/Report.docx"], "report");
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(completed.empty());
}

TEST_F(FileActionTest, CloudToCloudGoesThroughAScratchCopyThatAlwaysGoes)
{
    enum class Fails { Nothing, Download, Upload };
    for (Fails fails : { Fails::Nothing, Fails::Download, Fails::Upload }) {
        // Each case starts from an empty store, so results from the previous case cannot leak in.
        FakeAppFile::resetStore();
        FakeAppFile::store().holdTransfers = true;
        auto source = remote("Google Drive/Sheet.xlsx", "cells");
        auto destination = remote("Box/Sheet.xlsx");
        std::vector<bool> results;
        action->copyPath(source, destination, [&](bool ok) { results.push_back(ok); });

        ASSERT_EQ(FakeAppFile::store().pending.size(), 1u);
        // The scratch file lies in the database's files folder, and its name contains 'tmpFile'.
        std::string scratch = pending().localPath;
        EXPECT_EQ(platform::Path::deletingLastPathComponent(scratch), FileDatabase::filesDir());
        EXPECT_NE(platform::Path::lastPathComponent(scratch).find("tmpFile"), std::string::npos);
        pending().progress(50, TransferStateInProgress);
        // The download fills the first half of the bar and the upload the second. So 50 percent
        // down shows 0.5 × 0.5 = 0.25, and 50 percent up later shows 0.5 + 0.25 = 0.75.
        EXPECT_FLOAT_EQ(bar(), 0.25f);

        // When the download fails, no upload is started and the block below is skipped.
        FakeAppFile::finishPending(fails != Fails::Download);
        if (fails != Fails::Download) {
            EXPECT_TRUE(std::filesystem::exists(scratch));
            ASSERT_EQ(FakeAppFile::store().pending.size(), 1u);
            EXPECT_TRUE(pending().upload);
            EXPECT_EQ(pending().localPath, scratch);
            pending().progress(50, TransferStateInProgress);
            EXPECT_FLOAT_EQ(bar(), 0.75f);
            FakeAppFile::finishPending(fails == Fails::Nothing);
        }
        // In every case the scratch file is gone afterwards, the result is true only when both
        // steps succeed, and the destination exists only then.
        EXPECT_FALSE(std::filesystem::exists(scratch));
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(results, std::vector<bool> { fails == Fails::Nothing });
        EXPECT_EQ(FakeAppFile::store().contents.count("Box/Sheet.xlsx"), fails == Fails::Nothing ? 1u : 0u);
    }
}

TEST_F(FileActionTest, CancellingATransferAnswersAtOnceAndIgnoresItsEnd)
{
    FakeAppFile::store().holdTransfers = true;
    auto source = remote("Dropbox/Report.docx", "report");
    action->copyFile(source, onCompletion);
    settle();
    auto destination = AppFileLocal::documentFilePath("Report.docx");
    confirm(destination);
    pending().progress(30, TransferStateInProgress);

    std::vector<bool> results;
    // A second transfer starts while the first copy is still held; the overlay's cancel acts on
    // this newer one.
    action->copyPath(remote("Dropbox/Other.docx", "x"), AppFileLocal::documentFilePath("Other.docx"),
        [&](bool ok) { results.push_back(ok); });
    cancelOverlay();
    // Cancel answers false at once, before the queue runs, and stops only the 'Other' download.
    EXPECT_EQ(results, std::vector<bool> { false });
    EXPECT_EQ(FakeAppFile::store().cancelled, std::vector<std::string> { "Dropbox/Other.docx" })
        << "the cancel stops the download itself";
    settle();
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::documentFilePath("Other.docx")->url()->path()));

    // Both held transfers now finish. The cancelled one's end changes nothing, so the results keep
    // their single false.
    FakeAppFile::finishPending(true);
    FakeAppFile::finishPending(true);
    settle();
    EXPECT_EQ(results, std::vector<bool> { false });
    // The first copy was not cancelled: it completes and closes the dialog.
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(overlayShown());

    // Cancelled from the dialog: it stays open when the download ends later.
    action->copyFile(source, onCompletion);
    // This time the dialog's own copy is cancelled. When its download ends later, the dialog stays
    // open, with no completion and no failure alert.
    settle();
    confirm(AppFileLocal::documentFilePath("Again.docx"));
    cancelOverlay();
    EXPECT_FALSE(overlayShown());
    FakeAppFile::finishPending(true);
    settle();
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(dialog());
    EXPECT_FALSE(refusal()) << "a cancel is no failure";
}

TEST_F(FileActionTest, ReadonlyFilesAreNeitherDeletedNorRenamed)
{
    // Two read-only files: one made from a bundle folder, and one opened from a file handed in to
    // the Inbox.
    test::TemporaryFolder bundle;
    std::ofstream(bundle.file("template.docx")) << "template";
    auto dropped = document("Inbox/Handed.docx", "handed");
    struct Case {
        const char* name;
        std::shared_ptr<AppFileLocal> file;
    } cases[] = {
        { "a bundle resource", std::make_shared<AppFileLocal>(platform::Url::fileURLWithPath(bundle.file("template.docx")), true, false) },
        { "a handed-in file", AppFileLocal::openInFilePath(*dropped->url()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.file->url()->path();
        std::string name = platform::Path::lastPathComponent(path);
        database()->stateForPath(c.file);

        int cancels = 0;
        // The result callback must never run, while the cancel callback runs once.
        action->deleteFile(c.file, [](bool) { ADD_FAILURE() << "no deletion was tried"; }, [&] { ++cancels; });
        settle();
        EXPECT_EQ(cancels, 1) << "the caller's buttons are freed";
        auto refused = question();
        ASSERT_TRUE(refused);
        // The refusal names the file and explains why it cannot be changed.
        EXPECT_EQ(refused->title(), "Cannot delete " + name);
        EXPECT_EQ(refused->message(),
            "This file is read-only: it belongs to the application or was handed in by another program.");
        choose(refused, "OK");

        // Rename is refused before any dialog opens.
        action->renameFile(c.file, onCompletion);
        settle();
        EXPECT_FALSE(dialog());
        refused = question();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->title(), "Cannot rename " + name);
        choose(refused, "OK");

        // Below the screens, the transfers and the storage place refuse too.
        std::vector<bool> results;
        // The move, the deletion and the update each report false once the queue runs, and
        // moveToFile refuses at once.
        action->movePath(c.file, AppFileLocal::documentFilePath("Moved.docx"), [&](bool ok) { results.push_back(ok); });
        c.file->deleteFileOnCompletion([&](bool ok) { results.push_back(ok); });
        test::TemporaryFolder work;
        std::ofstream(work.file("new")) << "new";
        c.file->updateFromLocalFile(work.file("new"), [&](double, TransferState state) {
            results.push_back(state == TransferStateSucceeded);
        });
        EXPECT_FALSE(c.file->moveToFile(*AppFileLocal::documentFilePath("Moved.docx")));
        settle();
        EXPECT_EQ(results, (std::vector<bool> { false, false, false }));
        EXPECT_FALSE(std::filesystem::exists(AppFileLocal::documentFilePath("Moved.docx")->url()->path()));
        EXPECT_TRUE(std::filesystem::exists(path));
        // The file keeps its place, its content and its record.
        EXPECT_NE(read(path), "new");
        EXPECT_TRUE(hasRecord(c.file));
    }
}

TEST_F(FileActionTest, AFailedDeleteCopyOrRenameSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* title;
        const char* reason;
        std::function<std::shared_ptr<ui::AlertController>()> shownOn;
    };
    auto gone = document("Gone.docx");
    auto away = document("Away.docx");
    auto kept = document("Kept.docx");
    auto cloud = remote("Dropbox/Unknown.docx");
    std::vector<Case> cases {
        { "a device file removed behind the question",
            [&] {
                // The file is removed after the question is shown, so the deletion finds nothing.
                action->deleteFile(gone, nullptr, nullptr);
                settle();
                std::filesystem::remove(gone->url()->path());
                choose(question(), "Delete");
            },
            "Could not delete Gone.docx", "The file no longer exists.", [&] { return question(); } },
        { "a cloud file the service refuses to delete",
            [&] {
                // The service's own text becomes the reason; this one already ends in '.', and it
                // is shown unchanged.
                FakeAppFile::store().failure
                    = platform::Error("OrvantaDropboxErrorDomain", 409, "Dropbox answered: path_lookup/not_found/..");
                action->deleteFile(cloud, nullptr, nullptr);
                settle();
                choose(question(), "Delete");
            },
            "Could not delete Unknown.docx", "Dropbox answered: path_lookup/not_found/..",
            [&] { return question(); } },
        { "a cloud file the connection failed to delete",
            [&] {
                // A failed connection is shown with the connection message as the reason.
                FakeAppFile::store().failure
                    = ::services::http::HttpError::make(::services::http::HttpError::CannotConnectToHost);
                action->deleteFile(cloud, nullptr, nullptr);
                settle();
                choose(question(), "Delete");
            },
            "Could not delete Unknown.docx",
            "Could not connect to the server. Check your connection and try again.", [&] { return question(); } },
        { "a copy into the cloud refused by the service in its words",
            [&] {
                FakeAppFile::store().failTransfers = true;
                // failTransfers makes the transfer fail with this error. The expected reason is
                // the service's text with a full stop added, since the text has none.
                FakeAppFile::store().failure = platform::Error("OrvantaBoxErrorDomain", 409,
                    "Box answered: Item with the same name already exists (item_name_in_use)");
                action->copyFile(kept, onCompletion);
                settle();
                confirm(remote("Box/Kept.docx"));
                settle();
            },
            "Could not copy Kept.docx", "Box answered: Item with the same name already exists (item_name_in_use).",
            [&] { return refusal(); } },
        { "a download to a name too long for the file system",
            [&] {
                FakeAppFile::store().failTransfers = true;
                // A POSIX name-too-long error, with a destination name of 300 characters, is told
                // as 'The name is too long.'
                FakeAppFile::store().failure = platform::Error::posix(ENAMETOOLONG);
                action->copyFile(remote("Dropbox/Kept.docx", "k"), onCompletion);
                settle();
                confirm(AppFileLocal::documentFilePath(std::string(300, 'n') + ".docx"));
                settle();
            },
            "Could not copy Kept.docx", "The name is too long.", [&] { return refusal(); } },
        { "a rename whose file went away",
            [&] {
                action->renameFile(away, onCompletion);
                settle();
                // The file is removed while the dialog is open, so the rename finds no source.
                std::filesystem::remove(away->url()->path());
                confirm(AppFileLocal::documentFilePath("Elsewhere.docx"));
                settle();
            },
            "Could not rename Away.docx", "The file no longer exists.", [&] { return refusal(); } },
        { "a copy into a folder that went away",
            [&] {
                action->copyFile(kept, onCompletion);
                settle();
                // 'Vanished' was never created, so the copy has no destination folder.
                confirm(AppFileLocal::documentFilePath("Vanished/Kept.docx"));
                settle();
            },
            "Could not copy Kept.docx", "The destination folder no longer exists.", [&] { return refusal(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        auto alert = c.shownOn();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.reason);
        // After each case the alert is answered, any dialog is dismissed, and the store's failure
        // settings are cleared, so the cases do not affect one another.
        choose(alert, "OK");
        root->dismissViewController(false);
        settle();
        FakeAppFile::store().failTransfers = false;
        FakeAppFile::store().failure.reset();
    }
    // No failed action ever called the completion.
    EXPECT_TRUE(completed.empty());
}

TEST_F(FileActionTest, RenameOnTheDeviceMovesWithoutOverlayAndRekeysTheRecord)
{
    auto file = document("Draft.docx", "draft");
    auto record = database()->stateForPath(file);
    action->renameFile(file, onCompletion);
    settle();
    EXPECT_EQ(dialog()->buttonText(), std::optional<std::string>("Rename"));

    auto destination = AppFileLocal::documentFilePath("Final.docx");
    confirm(destination);
    // A device rename shows no overlay and completes only when the queue runs.
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(completed.empty());
    settle();
    EXPECT_FALSE(std::filesystem::exists(file->url()->path()));
    EXPECT_EQ(read(destination->url()->path()), "draft");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(completed[0]->isEqual(*destination));
    EXPECT_FALSE(hasRecord(file));
    ASSERT_TRUE(hasRecord(destination));
    // Comparing the shared pointers shows that the same record object is now keyed by the
    // destination.
    EXPECT_EQ(database()->dictionary().at(destination), record);
    EXPECT_FALSE(record->requiresCopyBack()) << "a rename is no save";
    EXPECT_FALSE(dialog());

    // The rename reached the archive: a relaunch knows the file by its new name.
    FileDatabase::resetSharedForTesting();
    EXPECT_FALSE(hasRecord(file));
    EXPECT_TRUE(hasRecord(destination));
}

TEST_F(FileActionTest, RenameIntoTheCloudUploadsDeletesAndRepointsEvenAnUnknownFile)
{
    auto file = document("Draft.docx", "draft");
    // The file has no record before the rename; one is created for the cloud destination.
    ASSERT_FALSE(hasRecord(file));
    action->renameFile(file, onCompletion);
    settle();
    auto destination = remote("Dropbox/Draft.docx");
    confirm(destination);
    EXPECT_TRUE(overlayShown());
    // The upload, the removal of the device file and the new record all happen once the queue
    // runs.
    settle();
    EXPECT_EQ(FakeAppFile::store().contents["Dropbox/Draft.docx"], "draft");
    EXPECT_FALSE(std::filesystem::exists(file->url()->path()));
    EXPECT_TRUE(hasRecord(destination));
    EXPECT_FALSE(hasRecord(file));
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(dialog());
}

TEST_F(FileActionTest, MoveKeepsTheSourceWhenTheCopyFailsAndCountsWhenOnlyItsDeletionFails)
{
    FakeAppFile::store().holdTransfers = true;
    auto source = remote("Google Drive/Plan.docx", "plan");
    std::vector<bool> results;

    action->movePath(source, remote("Box/Plan.docx"), [&](bool ok) { results.push_back(ok); });
    // The move's first transfer fails, so the source stays in the store and the result is false.
    FakeAppFile::finishPending(false);
    settle();
    EXPECT_EQ(results, std::vector<bool> { false });
    EXPECT_EQ(FakeAppFile::store().contents.count("Google Drive/Plan.docx"), 1u);

    // The source vanishes behind the transfer's back, so its deletion fails.
    action->renameFile(source, onCompletion);
    // A rename between two clouds runs a download and then an upload. The source is erased from
    // the store between them, so deleting it afterwards fails.
    settle();
    confirm(remote("Box/Plan.docx"));
    FakeAppFile::finishPending(true);
    FakeAppFile::store().contents.erase("Google Drive/Plan.docx");
    FakeAppFile::finishPending(true);
    settle();
    // The failed deletion still counts as done: the completion runs, the dialog closes, and the
    // destination has a record.
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(hasRecord(remote("Box/Plan.docx")));
}

TEST_F(FileActionTest, SharingADeviceFileShowsTheMenuAtOnceOnTheSender)
{
    auto file = document("Notes.docx");
    auto sender = std::make_shared<ui::View>(ui::Rect { 10, 20, 30, 40 });
    root->view()->addSubview(sender);
    // A device file needs no download, so the menu shows at once, anchored to the sender's bounds.
    action->shareFile(file, sender);
    auto menu = ui::DocumentInteractionController::shownMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu, action->interactionController());
    EXPECT_EQ(menu->menu(), ui::DocumentInteractionController::Menu::Options);
    EXPECT_EQ(menu->url().path(), file->url()->path());
    EXPECT_EQ(menu->anchorView(), sender);
    EXPECT_EQ(menu->anchorRect(), sender->bounds());
    EXPECT_FALSE(overlayShown());
    // Nothing is left waiting for the end of sending after a device share.
    EXPECT_FALSE(action->onSendingComplete());
}

TEST_F(FileActionTest, SharingACloudFileDownloadsAndDeletesTheDownloadWhenTheMenuIsDone)
{
    auto sender = std::make_shared<ui::View>(ui::Rect { 0, 0, 44, 44 });
    auto file = remote("Dropbox/Budget.xlsx", "numbers");
    FakeAppFile::store().holdTransfers = true;

    // Dismissed: the download goes with the menu.
    action->shareFile(file, sender);
    EXPECT_TRUE(overlayShown());
    pending().progress(60, TransferStateInProgress);
    // For this single download, 60 percent shows as 0.6.
    EXPECT_FLOAT_EQ(bar(), 0.6f);
    FakeAppFile::finishPending(true);
    EXPECT_FALSE(overlayShown());
    auto menu = ui::DocumentInteractionController::shownMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->name(), "Budget.xlsx");
    // The download is placed in the database's files folder.
    std::string download = menu->url().path();
    EXPECT_EQ(platform::Path::deletingLastPathComponent(download), FileDatabase::filesDir());
    EXPECT_EQ(read(download), "numbers");
    // Dismissing the menu removes the download.
    menu->dismissMenuAnimated(true);
    EXPECT_FALSE(std::filesystem::exists(download));

    // Handed over: the other program may read it after the hand-over reports
    // its end, so the download stays until the next share, from any screen.
    action->shareFile(file, sender);
    // The handoff saw the file still in place when it was sent, and the file survives the queue
    // run.
    FakeAppFile::finishPending(true);
    menu = ui::DocumentInteractionController::shownMenu();
    ASSERT_TRUE(menu);
    download = menu->url().path();
    ASSERT_TRUE(menu->chooseApplication("Text Editor"));
    EXPECT_TRUE(handoff->existedWhenSent);
    settle();
    EXPECT_TRUE(std::filesystem::exists(download));
    // A separate FileAction for the same root screen; its share still removes the earlier
    // download.
    auto otherScreen = FileAction::fileActionFromViewController(root);
    otherScreen->shareFile(document("Notes.docx"), sender);
    EXPECT_FALSE(std::filesystem::exists(download));
    ui::DocumentInteractionController::shownMenu()->dismissMenuAnimated(false);

    // A new share replaces a shown menu, whose download goes at once.
    action->shareFile(file, sender);
    // A device share that replaces a menu showing a download removes that download at once.
    FakeAppFile::finishPending(true);
    download = ui::DocumentInteractionController::shownMenu()->url().path();
    action->shareFile(document("Notes.docx"), sender);
    EXPECT_FALSE(std::filesystem::exists(download));

    // That name may be handed to another file now; a later device share's menu
    // must not delete it.
    std::ofstream(download) << "someone else's";
    // This menu has no download of its own, so dismissing it leaves alone the file now written at
    // that path.
    action->shareFile(document("Notes.docx"), sender);
    ui::DocumentInteractionController::shownMenu()->dismissMenuAnimated(true);
    EXPECT_TRUE(std::filesystem::exists(download));
}

TEST_F(FileActionTest, AFailedOrCancelledShareDownloadShowsNoMenuAndLeavesNoFile)
{
    auto sender = std::make_shared<ui::View>(ui::Rect { 0, 0, 44, 44 });
    auto file = remote("Dropbox/Budget.xlsx", "numbers");
    FakeAppFile::store().holdTransfers = true;

    action->shareFile(file, sender);
    std::string download = pending().localPath;
    // A failed download closes the overlay, shows no menu, and leaves no file behind.
    FakeAppFile::finishPending(false);
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(ui::DocumentInteractionController::shownMenu());
    EXPECT_FALSE(std::filesystem::exists(download));
    EXPECT_FALSE(action->onSendingComplete());

    action->shareFile(file, sender);
    download = pending().localPath;
    // Cancelling closes the overlay at once; the download's later success shows no menu and leaves
    // no file.
    cancelOverlay();
    EXPECT_FALSE(overlayShown());
    FakeAppFile::finishPending(true);
    EXPECT_FALSE(ui::DocumentInteractionController::shownMenu());
    EXPECT_FALSE(std::filesystem::exists(download));
}

// A copy or a rename given the name of a folder is refused, and the folder
// and all it holds stay; the dialog stays open for another name.
TEST_F(FileActionTest, NamesOfFoldersAreRefusedAndTheFolderSurvives)
{
    for (bool rename : { false, true }) {
        SCOPED_TRACE(rename ? "rename" : "copy");
        auto file = document(rename ? "Moving.docx" : "Copying.docx", "mine");
        // A folder named 'Archive.docx', holding one file, is made as the name the confirm will
        // collide with.
        document("Archive.docx/inside.txt", "kept");
        if (rename)
            action->renameFile(file, onCompletion);
        else
            action->copyFile(file, onCompletion);
        settle();
        auto shown = dialog();
        ASSERT_TRUE(shown);
        // The chosen destination is the folder's own name.
        confirm(AppFileLocal::documentFilePath("Archive.docx"));
        settle();
        auto refused = refusal();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->title(), "A folder has that name");
        EXPECT_EQ(refused->message(), "\u201cArchive.docx\u201d is a folder. Choose another name or another place.");
        choose(refused, "Continue");
        EXPECT_EQ(read(AppFileLocal::documentFilePath("Archive.docx/inside.txt")->url()->path()), "kept");
        EXPECT_EQ(read(file->url()->path()), "mine");
        EXPECT_EQ(dialog(), shown);
        EXPECT_TRUE(completed.empty());
        // A refusal keeps the dialog open, so it is dismissed by hand before the next case.
        root->dismissViewController(false);
        settle();
    }
}
