/*
 * Runs the browser's user-facing file operations (delete, copy, rename, share) from a view
 * controller obtained through vc(). Copy and rename open a save dialog whose save block checks the
 * chosen destination, then calls copy or move. copy picks a local copy, an upload, a download, or
 * a download to a scratch file followed by an upload. Each run reports through a TransferWatch
 * that owns the progress overlay and delivers exactly one outcome. Failures are explained by
 * probing the file system before trusting the reported error. Sharing downloads remote files to an
 * internal path, shows a document menu, and lets the menu's delegate callbacks, matched through
 * shareNumber_ and interactionController_, decide whether that download is deleted or handed to
 * SharedDownload.
 */
#include "ui/browser/FileAction.h"

#include "ui/browser/SharedDownload.h"

#include "ui/document/SaveViewController.h"
#include "ui/widgets/ProgressViewController.h"

#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/FileManagerFactory.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "services/http/HttpError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <initializer_list>

namespace orvanta {

namespace {

constexpr const char* TransferTitle = "Transferring";
// Base for the scratch path of a cloud-to-cloud copy; freshInternalPathBasedOn builds the actual
// path from it.
constexpr const char* TransferBaseName = "tmpFile";
constexpr const char* ReadonlyReason
    = "This file is read-only: it belongs to the application or was handed in by another program.";

std::string nameOf(const AppFile& file)
{
    return platform::Path::lastPathComponent(file.displayPath().value_or(""));
}

// The existence check lets several stages call this for the same scratch path, even one never
// written, without trying to remove a missing item.
void deleteTemporary(const std::string& path)
{
    auto& files = FileManagerFactory::defaultManager();
    if (files.fileExistsAtPath(path))
        files.removeItemAtPath(path);
}

// A failure of the network, not of the service or of this computer: the only
// failures that are blamed on the connection.
bool isConnectionFailure(const std::optional<platform::Error>& error)
{
    using services::http::HttpError;
    // A missing error is false, so callers may dereference the error once this returns true.
    if (!error || error->domain() != HttpError::Domain)
        return false;
    switch (error->code()) {
    case HttpError::TimedOut:
    case HttpError::CannotFindHost:
    case HttpError::CannotConnectToHost:
    case HttpError::NetworkConnectionLost:
    case HttpError::SecureConnectionFailed:
    case HttpError::ServerCertificateUntrusted:
        return true;
    default:
        return false;
    }
}

std::string connectionFailureReason(const platform::Error& error)
{
    return error.localizedDescription() + " " + platform::localized("Check your connection and try again.");
}

// Example: a POSIX-domain error with code EACCES checked against { ENOENT, EACCES, EPERM } gives
// true; the same code in any other domain gives false.
bool isPosix(const std::optional<platform::Error>& error, std::initializer_list<int> codes)
{
    if (!error || error->domain() != platform::Error::PosixDomain)
        return false;
    return std::find(codes.begin(), codes.end(), int(error->code())) != codes.end();
}

// Why a deletion failed, as far as this computer can tell.
std::string deletionFailureReason(const AppFile& file)
{
    // Files without a local URL can only be explained by their transfer error; local files are
    // probed on disk first, since their present state says more than the error.
    const auto& error = file.lastTransferError();
    auto url = file.url();
    if (!url) {
        if (isConnectionFailure(error))
            return connectionFailureReason(*error);
        if (error)
            return platform::failureReason(*error);
        return platform::localized("The storage service did not delete the file.");
    }
    auto& files = FileManagerFactory::defaultManager();
    if (!files.fileExistsAtPath(url->path()))
        return platform::localized("The file no longer exists.");
    // Removing a file needs write permission on its folder, not on the file, so the parent path is
    // checked.
    if (!files.isWritableFileAtPath(platform::Path::deletingLastPathComponent(url->path())))
        return platform::localized("You do not have permission to change the folder the file is in.");
    // A read-only disk, a busy file, a failing disk: the system's own reason.
    if (error && !isPosix(error, { ENOENT, EACCES, EPERM }))
        return platform::failureReason(*error, platform::FileAccess::Write);
    // Reached when there is no error, or when its code is ENOENT, EACCES or EPERM and neither disk
    // check above explained it.
    return platform::localized("The file system refused to remove it.");
}

// Why a copy or a move failed, as far as this computer can tell. error is what
// the failed operation reported, when it did.
std::string transferFailureReason(const AppFile& source, const AppFile& destination, bool move,
    const std::optional<platform::Error>& error)
{
    // Checked before any disk probe, because a remote side that cannot be reached makes the local
    // checks beside the point.
    if (isConnectionFailure(error))
        return connectionFailureReason(*error);
    auto& files = FileManagerFactory::defaultManager();
    auto sourceUrl = source.url();
    if (sourceUrl && !files.fileExistsAtPath(sourceUrl->path()))
        return platform::localized("The file no longer exists.");
    if (auto url = destination.url()) {
        // A name this file system cannot hold, whatever the error says.
        const std::string name = platform::Path::lastPathComponent(url->path());
        // Path components that cannot name a file are reported by name, before any error is looked
        // at.
        if (name.empty() || name == "." || name == "..")
            return platform::stringWithTexts(
                platform::localized("\u201c%@\u201d cannot be used as a file name."), { name });
        // size() counts bytes, so the limit applies to the UTF-8 form of the name; a name one byte
        // over NAME_MAX gets the system's ENAMETOOLONG text.
        if (name.size() > NAME_MAX)
            return platform::failureReason(platform::Error::posix(ENAMETOOLONG), platform::FileAccess::Write);
        std::string folder = platform::Path::deletingLastPathComponent(url->path());
        if (!files.fileExistsAtPath(folder))
            return platform::localized("The destination folder no longer exists.");
        if (!files.isWritableFileAtPath(folder))
            return platform::localized("You do not have permission to write in the destination folder.");
        // A move also removes the source from its folder, so that folder must be writable too.
        if (move && sourceUrl && !files.isWritableFileAtPath(platform::Path::deletingLastPathComponent(sourceUrl->path())))
            return platform::localized("You do not have permission to change the folder the file is in.");
        if (error && !isPosix(error, { ENOENT }))
            return platform::failureReason(*error, platform::FileAccess::Write);
        // A local destination with no error, or only ENOENT, and a local source that still exists
        // leaves lack of space as the remaining explanation.
        if (sourceUrl)
            return platform::localized("The file could not be written to the destination folder; the disk may be full.");
    }
    // A service's refusal is in its own words; without any, the connection is
    // not blamed either, since nothing says it failed.
    if (error)
        return platform::failureReason(*error);
    // A remote destination with no error: neither the disk nor the connection can be named as the
    // cause.
    return platform::localized("The storage service did not complete the transfer.");
}

// Does nothing without a screen, so callers may pass a weakly held dialog that has already gone.
void presentMessage(const std::shared_ptr<ui::ViewController>& screen, const std::string& title, const std::string& message)
{
    if (!screen)
        return;
    auto alert = ui::AlertController::make(title, message, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Cancel));
    screen->presentViewController(alert, true);
}

// The overlay covers the key window; onCancel runs when the user cancels from it.
std::shared_ptr<ProgressViewController> putUpOverlay(ProgressViewController::CancelBlock onCancel)
{
    return ProgressViewController::progressIndicatorForView(ui::Application::shared().keyWindow(),
        platform::localized(TransferTitle), std::move(onCancel));
}

void takeDownOverlay(const ProgressViewController& overlay)
{
    if (auto view = overlay.viewIfLoaded())
        view->removeFromSuperview();
}

// One transfer's overlay, caller's completion and cancelled mark. The progress
// blocks of the transfer keep it (and so the overlay) alive until their final
// report; the overlay's cancel action only looks at it. It holds the two files
// while the transfer runs, so that a cancel can stop it.
class TransferWatch {
public:
    // Holds the caller's completion until finish runs it.
    explicit TransferWatch(FileAction::OutcomeCompletion completion)
        : completion_(std::move(completion))
    {
    }

    // The overlay's cancel block holds the watch only weakly, since the watch owns the overlay;
    // the progress blocks' strong references keep both alive.
    static std::shared_ptr<TransferWatch> start(FileAction::OutcomeCompletion completion)
    {
        auto watch = std::make_shared<TransferWatch>(std::move(completion));
        watch->overlay_ = putUpOverlay([weak = std::weak_ptr<TransferWatch>(watch)] {
            if (auto self = weak.lock())
                self->cancel();
        });
        return watch;
    }

    // Set once the transfer was cancelled or has ended; nothing that arrives
    // later is looked at.
    bool isOver() const { return over_; }

    // Reports arriving after an end or a cancel no longer move the bar.
    void setProgress(double percent)
    {
        if (!over_ && overlay_)
            overlay_->setProgress(percent);
    }

    // over_ makes end and cancel exclusive: whichever comes first decides the outcome. The files
    // are released and the overlay removed before the completion runs.
    void end(bool ok)
    {
        if (over_)
            return;
        over_ = true;
        source_.reset();
        destination_.reset();
        if (overlay_)
            takeDownOverlay(*overlay_);
        finish(ok ? FileAction::TransferOutcome::Done : FileAction::TransferOutcome::Failed);
    }

    // The files whose transfers a cancel stops.
    void setFiles(AppFileRef source, AppFileRef destination)
    {
        source_ = std::move(source);
        destination_ = std::move(destination);
    }

    // The transfer stops: its request is aborted, its partial download
    // removed, and nothing reaches the destination afterwards.
    void cancel()
    {
        // over_ is set before cancelTransfers, so any report that those calls trigger finds the
        // watch over and is ignored.
        if (over_)
            return;
        over_ = true;
        auto source = std::move(source_);
        auto destination = std::move(destination_);
        if (source)
            source->cancelTransfers();
        if (destination)
            destination->cancelTransfers();
        finish(FileAction::TransferOutcome::Cancelled);
    }

private:
    // The completion is moved out and explicitly cleared, since a moved-from std::function is left
    // in an unspecified state; it then runs at most once.
    void finish(FileAction::TransferOutcome outcome)
    {
        auto completion = std::move(completion_);
        completion_ = nullptr;
        if (completion)
            completion(outcome);
    }

    std::shared_ptr<ProgressViewController> overlay_;
    FileAction::OutcomeCompletion completion_;
    AppFileRef source_;
    AppFileRef destination_;
    bool over_ = false;
};

// The progress of a transfer that is the whole of the watched work.
TransferProgress singleStage(std::shared_ptr<TransferWatch> watch)
{
    // The captured shared_ptr keeps the watch, and so the overlay, alive as long as the transfer
    // keeps this block.
    return [watch](double percent, TransferState state) {
        if (watch->isOver())
            return;
        switch (state) {
        case TransferStateInProgress:
            watch->setProgress(percent);
            break;
        case TransferStateSucceeded:
            watch->end(true);
            break;
        case TransferStateFailed:
            watch->end(false);
            break;
        }
    };
}

// The upload half of a transfer between two cloud places: the bar's second half.
TransferProgress uploadStage(std::shared_ptr<TransferWatch> watch, std::string temporary)
{
    return [watch, temporary](double percent, TransferState state) {
        // After a cancel the upload may still be reading the scratch file, so it is deleted only
        // on the final report.
        if (watch->isOver()) {
            // A cancelled transfer runs on; its scratch copy goes when it ends.
            if (state != TransferStateInProgress)
                deleteTemporary(temporary);
            return;
        }
        switch (state) {
        case TransferStateInProgress:
            // The upload fills the second half: 40 percent uploaded shows as 50 + 20 = 70.
            watch->setProgress(50 + percent * 0.5);
            break;
        case TransferStateSucceeded:
        case TransferStateFailed:
            deleteTemporary(temporary);
            watch->end(state == TransferStateSucceeded);
            break;
        }
    };
}

// The download half: the bar's first half, then the upload from the scratch copy.
TransferProgress downloadStage(std::shared_ptr<TransferWatch> watch, std::string temporary, AppFileRef destination)
{
    // Downloads fill the first half: 60 percent shows as 30.
    return [watch, temporary, destination](double percent, TransferState state) {
        if (watch->isOver()) {
            if (state != TransferStateInProgress)
                deleteTemporary(temporary);
            return;
        }
        switch (state) {
        case TransferStateInProgress:
            watch->setProgress(percent * 0.5);
            break;
        case TransferStateSucceeded:
            // The upload reuses the same watch, so one overlay and one completion cover both
            // halves; the scratch file is deleted by the upload stage.
            destination->updateFromLocalFile(temporary, uploadStage(watch, temporary));
            break;
        case TransferStateFailed:
            deleteTemporary(temporary);
            watch->end(false);
            break;
        }
    };
}

}  // namespace

std::shared_ptr<FileAction> FileAction::fileActionFromViewController(const std::shared_ptr<ui::ViewController>& vc)
{
    return std::make_shared<FileAction>(vc);
}

FileAction::FileAction(const std::shared_ptr<ui::ViewController>& vc)
    : vc_(vc)
{
}

// Returns without calling either callback when the file or the screen is missing. A read-only file
// gets a message and onCancel, never onCompletion.
void FileAction::deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel)
{
    auto screen = vc();
    if (!file || !screen)
        return;
    if (file->isReadonly()) {
        presentMessage(screen, platform::stringWithTexts(platform::localized("Cannot delete %@"), { nameOf(*file) }),
            platform::localized(ReadonlyReason));
        if (onCancel)
            onCancel();
        return;
    }
    auto question = ui::AlertController::make(
        platform::stringWithTexts(platform::localized("Deleting file %@"), { nameOf(*file) }),
        platform::localized("Do you wish to delete the file or cancel the operation"), ui::AlertControllerStyle::Alert);
    question->addAction(ui::AlertAction::make(platform::localized("Delete"), ui::AlertActionStyle::Destructive,
        [weak = weak_from_this(), file, onCompletion](ui::AlertAction&) {
            file->deleteFileOnCompletion([weak, file, onCompletion](bool ok) {
                if (ok) {
                    // On success the file's database record goes with it; on failure the reason is
                    // shown only if this action still exists. onCompletion gets the result either
                    // way.
                    FileDatabase::sharedFileDatabase()->stateForPath(file)->remove();
                } else if (auto self = weak.lock()) {
                    presentMessage(self->vc(),
                        platform::stringWithTexts(platform::localized("Could not delete %@"), { nameOf(*file) }),
                        deletionFailureReason(*file));
                }
                if (onCompletion)
                    onCompletion(ok);
            });
        }));
    question->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel,
        [onCancel](ui::AlertAction&) {
            if (onCancel)
                onCancel();
        }));
    screen->presentViewController(question, true);
}

void FileAction::copyFile(const AppFileRef& file, FileCompletion onCompletion)
{
    transferWithDialog(file, Transfer::Copy, std::move(onCompletion));
}

void FileAction::renameFile(const AppFileRef& file, FileCompletion onCompletion)
{
    // A null file falls through to transferWithDialog, which returns without effect.
    if (file && file->isReadonly()) {
        presentMessage(vc(), platform::stringWithTexts(platform::localized("Cannot rename %@"), { nameOf(*file) }),
            platform::localized(ReadonlyReason));
        return;
    }
    transferWithDialog(file, Transfer::Move, std::move(onCompletion));
}

void FileAction::transferWithDialog(const AppFileRef& file, Transfer kind, FileCompletion onCompletion)
{
    auto screen = vc();
    auto dialog = SaveViewController::instantiate();
    // Any missing piece ends the call without a dialog or a callback; saveVc_ then keeps the
    // dialog alive while it is shown.
    if (!file || !screen || !dialog)
        return;
    saveVc_ = dialog;
    dialog->setInitialTextFieldText(nameOf(*file));
    dialog->setButtonText(platform::localized(kind == Transfer::Copy ? "Copy" : "Rename"));
    // The dialog keeps this block, and this action keeps the dialog: both are
    // held weakly here.
    dialog->setOnSave([weak = weak_from_this(), weakDialog = std::weak_ptr<SaveViewController>(dialog), file, kind,
                          onCompletion](const AppFileRef& destination) {
        auto self = weak.lock();
        auto dialog = weakDialog.lock();
        // A null destination from the dialog is ignored and the dialog stays open.
        if (!self || !destination)
            return;
        // Nothing ever takes a folder's place, whatever the user answers.
        if (destination->isDir()) {
            if (dialog)
                dialog->presentViewController(SaveViewController::folderRefusalAlert(nameOf(*destination)), true);
            return;
        }
        // An existing file is never overwritten; the user is told and may choose another name.
        if (destination->exists()) {
            if (dialog)
                dialog->presentViewController(alertController(nameOf(*destination)), true);
            return;
        }
        // Cleared so that a local failure from an earlier attempt in the same dialog is not blamed
        // on this one.
        self->deviceFailure_.reset();
        auto done = [weak, weakDialog, file, destination, kind, onCompletion](TransferOutcome outcome) {
            // A cancel shows nothing and leaves the dialog open.
            if (outcome == TransferOutcome::Cancelled)
                return;
            if (outcome == TransferOutcome::Failed) {
                // The local file manager's error is preferred, then the destination's transfer
                // error, then the source's.
                std::optional<platform::Error> error;
                if (auto self = weak.lock())
                    error = self->deviceFailure_;
                if (!error)
                    error = destination->lastTransferError() ? destination->lastTransferError() : file->lastTransferError();
                // The dialog stays open for another name or folder.
                presentMessage(weakDialog.lock(),
                    platform::stringWithTexts(
                        platform::localized(kind == Transfer::Copy ? "Could not copy %@" : "Could not rename %@"),
                        { nameOf(*file) }),
                    transferFailureReason(*file, *destination, kind == Transfer::Move, error));
                return;
            }
            // Only a move changes the record's path; a copy leaves the source's record as it was.
            if (kind == Transfer::Move) {
                // Saved at once: the archive must not keep the record under a
                // name that no longer exists.
                auto database = FileDatabase::sharedFileDatabase();
                database->stateForPath(file)->followUserFile(destination);
                database->save();
            }
            // The dialog is dismissed only after a successful transfer.
            if (auto dialog = weakDialog.lock())
                dialog->dismissViewController(true);
            if (onCompletion)
                onCompletion(destination);
        };
        if (kind == Transfer::Copy)
            self->copy(file, destination, done);
        else
            self->move(file, destination, done);
    });
    screen->presentViewController(dialog, true);
}

// An empty name leaves out the file line of the message.
std::shared_ptr<ui::AlertController> FileAction::alertController(const std::string& name)
{
    auto message = platform::localized("Cannot complete requested operation");
    if (!name.empty())
        message += "\n\n" + platform::stringWithTexts(platform::localized("File: %@"), { name });
    auto alert = ui::AlertController::make(platform::localized("File already exists"), message,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("Continue"), ui::AlertActionStyle::Cancel));
    return alert;
}

// Failed and Cancelled both become false.
void FileAction::copyPath(const AppFileRef& source, const AppFileRef& destination, TransferCompletion onCompletion)
{
    copy(source, destination, [onCompletion](TransferOutcome outcome) { onCompletion(outcome == TransferOutcome::Done); });
}

void FileAction::movePath(const AppFileRef& source, const AppFileRef& destination, TransferCompletion onCompletion)
{
    move(source, destination, [onCompletion](TransferOutcome outcome) { onCompletion(outcome == TransferOutcome::Done); });
}

// source and destination must be non-null, since both are dereferenced. Example of the branch
// choice: a local source and a remote destination uploads through updateFromLocalFile; two remote
// files download to a scratch file and upload it from there.
void FileAction::copy(const AppFileRef& source, const AppFileRef& destination, OutcomeCompletion onCompletion)
{
    auto watch = TransferWatch::start(std::move(onCompletion));
    watch->setFiles(source, destination);
    auto sourceUrl = source->url();
    auto destinationUrl = destination->url();

    if (sourceUrl && destinationUrl) {
        bool ok = FileManagerFactory::defaultManager().copyItemAtPath(sourceUrl->path(), destinationUrl->path());
        if (!ok)
            deviceFailure_ = FileManagerFactory::defaultManager().lastError();
        // The copy itself runs synchronously, but its end is posted to the main queue, so the
        // outcome arrives asynchronously, as in the other branches.
        platform::MainQueue::main().async([watch, ok] { watch->end(ok); });
    } else if (sourceUrl) {
        destination->updateFromLocalFile(sourceUrl->path(), singleStage(watch));
    } else if (destinationUrl) {
        source->copyToLocalFile(destinationUrl->path(), singleStage(watch));
    } else {
        // Two remote files cannot be copied directly, so an internal scratch path holds the
        // download until the upload reads it.
        auto temporary = FileDatabase::sharedFileDatabase()->freshInternalPathBasedOn(TransferBaseName);
        source->copyToLocalFile(temporary, downloadStage(watch, temporary, destination));
    }
}

// Unlike copy, no TransferWatch or overlay is used here; only the copy fallback shows one.
void FileAction::move(const AppFileRef& source, const AppFileRef& destination, OutcomeCompletion onCompletion)
{
    auto sourceUrl = source->url();
    auto destinationUrl = destination->url();
    if (source->isReadonly()) {
        // Posted rather than called directly, so the caller never gets the outcome before move
        // returns.
        platform::MainQueue::main().async([onCompletion] { onCompletion(TransferOutcome::Failed); });
        return;
    }
    if (sourceUrl && destinationUrl) {
        // deviceFailure_ keeps the file manager's error for the failure message built in
        // transferWithDialog.
        bool ok = FileManagerFactory::defaultManager().moveItemAtPath(sourceUrl->path(), destinationUrl->path());
        if (!ok)
            deviceFailure_ = FileManagerFactory::defaultManager().lastError();
        platform::MainQueue::main().async(
            [onCompletion, ok] { onCompletion(ok ? TransferOutcome::Done : TransferOutcome::Failed); });
        return;
    }
    if (source->canMoveTo(*destination)) {
        // Within one service the service's own move keeps the file itself,
        // its history and sharing with it; nothing is copied or deleted.
        source->moveToFile(destination,
            [onCompletion](bool ok) { onCompletion(ok ? TransferOutcome::Done : TransferOutcome::Failed); });
        return;
    }
    // The fallback copy reports Failed or Cancelled as is; the source is deleted only after a
    // completed copy.
    copy(source, destination, [source, onCompletion](TransferOutcome outcome) {
        if (outcome != TransferOutcome::Done) {
            onCompletion(outcome);
            return;
        }
        // A source that cannot be deleted stays beside its copy; the move
        // still counts as done.
        source->deleteFileOnCompletion([onCompletion](bool) { onCompletion(TransferOutcome::Done); });
    });
}

void FileAction::shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender)
{
    if (!file)
        return;
    // The previous share's menu is replaced by this one, so its download has
    // served; its clean-up must not linger for a later menu. So has the
    // download last handed to another program.
    finishSending();
    // Any download kept for another program is removed before a new share starts.
    SharedDownload::shared().remove();
    std::string name = nameOf(*file);
    // A local file is shared in place: no download, and nothing to clean up later.
    if (auto url = file->url()) {
        showMenu(url->path(), name, sender);
        return;
    }

    auto temporary = FileDatabase::sharedFileDatabase()->freshInternalPathBasedOn(name);
    // Registered before the download starts, so finishing or replacing this share deletes its
    // download; dropCleanup removes the registration if the share ends early.
    onSendingComplete_ = [temporary] { deleteTemporary(temporary); };
    download_ = temporary;
    // Later shares make this one stale. Example: share 3 is still downloading when share 4 starts;
    // share 3's success finds shareNumber_ at 4 and deletes its download instead of showing a
    // menu.
    unsigned share = ++shareNumber_;
    // Shared by the cancel block and the progress block, which have no TransferWatch to consult.
    auto cancelled = std::make_shared<bool>(false);
    // Holds this action only weakly, so the overlay does not keep it alive.
    auto overlay = putUpOverlay([weak = weak_from_this(), share, cancelled, temporary, file] {
        *cancelled = true;
        file->cancelTransfers();
        deleteTemporary(temporary);
        if (auto self = weak.lock())
            self->dropCleanup(share);
    });
    std::weak_ptr<ui::View> weakSender = sender;
    // The progress block keeps the overlay until the download's final report.
    file->copyToLocalFile(temporary,
        [weak = weak_from_this(), share, overlay, cancelled, temporary, name, weakSender](
            double percent, TransferState state) {
            if (*cancelled) {
                // The download ran on after the cancel: what it wrote goes too.
                if (state != TransferStateInProgress)
                    deleteTemporary(temporary);
                return;
            }
            auto self = weak.lock();
            switch (state) {
            case TransferStateInProgress:
                overlay->setProgress(percent);
                break;
            case TransferStateSucceeded:
                takeDownOverlay(*overlay);
                // Only the current share may show its menu; a stale one deletes what it
                // downloaded.
                if (self && self->shareNumber_ == share)
                    self->showMenu(temporary, name, weakSender.lock());
                else
                    deleteTemporary(temporary);
                break;
            case TransferStateFailed:
                takeDownOverlay(*overlay);
                deleteTemporary(temporary);
                // The failed download is already deleted, so this share's pending clean-up is
                // dropped.
                if (self)
                    self->dropCleanup(share);
                break;
            }
        });
}

// The controller is kept so that isCurrent can match delegate callbacks to this menu;
// sendingToApplication_ starts false for each menu. A null sender gives an empty rect.
void FileAction::showMenu(const std::string& localPath, const std::string& name, const std::shared_ptr<ui::View>& sender)
{
    auto controller = ui::DocumentInteractionController::interactionControllerWithURL(
        platform::Url::fileURLWithPath(localPath));
    interactionController_ = controller;
    controller->setName(name);
    controller->setDelegate(shared_from_this());
    sendingToApplication_ = false;
    controller->presentOptionsMenuFromRect(sender ? sender->bounds() : ui::Rect {}, sender, true);
}

// The clean-up is moved out and cleared before it runs, so it can run only once.
void FileAction::finishSending()
{
    download_.clear();
    auto cleanup = std::move(onSendingComplete_);
    onSendingComplete_ = nullptr;
    if (cleanup)
        cleanup();
}

// A share that ended before its menu was shown has deleted its download
// itself; its clean-up must not run later, when the database may have handed
// the same name to another file.
void FileAction::dropCleanup(unsigned share)
{
    // A stale share must not clear the clean-up that a newer share registered.
    if (shareNumber_ == share) {
        onSendingComplete_ = nullptr;
        download_.clear();
    }
}

// Matched by identity, so callbacks from a menu that a later share replaced are ignored.
bool FileAction::isCurrent(const ui::DocumentInteractionController& controller) const
{
    return interactionController_.get() == &controller;
}

// A menu closed without sending means the download has served its purpose. Once sending has begun,
// didEndSendingToApplication decides instead.
void FileAction::didDismissOptionsMenu(ui::DocumentInteractionController& controller)
{
    if (isCurrent(controller) && !sendingToApplication_)
        finishSending();
}

void FileAction::didDismissOpenInMenu(ui::DocumentInteractionController& controller)
{
    if (isCurrent(controller) && !sendingToApplication_)
        finishSending();
}

void FileAction::willBeginSendingToApplication(ui::DocumentInteractionController& controller, const std::string&)
{
    // Set so that the menu's dismissal during sending leaves the download in place.
    if (isCurrent(controller))
        sendingToApplication_ = true;
}

void FileAction::didEndSendingToApplication(ui::DocumentInteractionController& controller, const std::string&)
{
    if (!isCurrent(controller))
        return;
    // The other program may not have read the download yet: it is kept, and
    // this share's own clean-up is dropped.
    if (!download_.empty())
        SharedDownload::shared().keep(download_);
    // Cleared after the hand-off, so a later finishSending neither deletes the kept download nor
    // runs the dropped clean-up.
    download_.clear();
    onSendingComplete_ = nullptr;
}

}  // namespace orvanta
