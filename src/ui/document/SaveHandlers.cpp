#include "ui/document/SaveHandlers.h"

#include "ui/document/OpenInHelper.h"
#include "ui/document/SaveViewController.h"

#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/FileManagerFactory.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/View.h"
#include "vexo/DocType.h"
#include "vexo/EngineTypes.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"

#include <cctype>

namespace orvanta {

namespace {

using WeakDialog = std::weak_ptr<SaveViewController>;
using WeakSession = std::weak_ptr<vexo::VEXODocSession>;
// Runs once the chosen file is written and the dialog has gone; may be empty.
using Saved = std::function<void()>;
using Step = void (*)(const WeakDialog&, const WeakSession&, const AppFileRef&, const Saved&);

bool isFailure(int result)
{
    return result == vexo::SaveResultFailed || result == vexo::SaveResultRefused;
}

std::shared_ptr<AppFileState> recordOf(const std::shared_ptr<vexo::VEXODocSession>& session)
{
    return session ? std::dynamic_pointer_cast<AppFileState>(session->fileState()) : nullptr;
}

// The session went away under a save flow: nothing more is done, and the dialog
// goes.
void abandon(const std::shared_ptr<SaveViewController>& dialog)
{
    if (!dialog)
        return;
    dialog->hideActivityIndicator();
    dialog->dismissViewController(true);
}

// The file is written: the dialog goes, then saved runs.
void finish(const std::shared_ptr<SaveViewController>& dialog, const Saved& saved)
{
    if (!dialog) {
        if (saved)
            saved();
        return;
    }
    dialog->hideActivityIndicator();
    dialog->dismissViewController(true, [saved] {
        if (saved)
            saved();
    });
}

// Why the office could not write a file there, as far as the disk shows.
std::optional<platform::Error> whyWritingFails(const std::string& path)
{
    auto& files = FileManagerFactory::defaultManager();
    auto attributes = files.attributesOfItemAtPath(path, platform::FileManager::FollowLinks::Yes);
    return files.whyWritingFails(path, attributes ? attributes->size : 0);
}

// What is made from the document (its PDF, a copy under a new name) is no
// more open than the document's file is now, or than its working copy when
// the file is elsewhere.
void followDocumentPrivacy(const AppFileState& record, const std::string& path)
{
    auto& files = FileManagerFactory::defaultManager();
    auto url = record.relativeUserPath()->url();
    if (url && files.fileExistsAtPath(url->path()))
        files.narrowPermissions(path, url->path());
    else
        files.narrowPermissions(path, record.absoluteInternalPath());
}

// Save As writes where the user chose: a file of that name was asked about
// already, so even the document's own file, changed by another program, is
// written over. Another destination leaves the own file's check in place for
// when the record points back at it.
void pointAt(AppFileState& record, const AppFileRef& destination)
{
    bool same = AppFileEqual {}(record.relativeUserPath(), destination);
    record.setRelativeUserPath(destination);
    if (same)
        record.sessionOverwritesChangedFile();
}

// Copies the freshly re-pointed working copy to the record's new user file.
// When that fails the record goes back to the previous file, with the saved
// changes it held for it, and no more: an untouched copy stays untouched.
void copyBack(const WeakDialog& weakDialog, const std::shared_ptr<AppFileState>& record, const AppFileRef& previous,
    bool previousHadChanges, bool showOverlay, const Saved& saved)
{
    auto dialog = weakDialog.lock();
    if (!record->requiresCopyBack()) {
        finish(dialog, saved);
        return;
    }
    if (showOverlay && dialog)
        dialog->showActivityIndicator();
    record->sessionRequestedCopyBackOnCompletion(
        [weakDialog, weakRecord = std::weak_ptr<AppFileState>(record), destination = record->relativeUserPath(),
            previous, previousHadChanges, saved](bool ok) {
            auto dialog = weakDialog.lock();
            if (ok) {
                finish(dialog, saved);
                return;
            }
            if (dialog)
                dialog->hideActivityIndicator();
            if (auto record = weakRecord.lock()) {
                record->followUserFile(previous);
                record->setRequiresCopyBack(previousHadChanges);
            }
            // Only changes that were saved are kept for the previous file.
            if (previousHadChanges)
                SaveHandlers::showCopyBackFailure(dialog, destination, previous);
            else
                SaveHandlers::showTransferFailure(dialog, destination);
        });
}

void convertedCopyStep(const WeakDialog& weakDialog, const WeakSession& weakSession, const AppFileRef& destination,
    const Saved& saved);

std::string lowerExtension(const std::string& path)
{
    auto extension = platform::Path::pathExtension(path);
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

void saveAsStep(const WeakDialog& weakDialog, const WeakSession& weakSession, const AppFileRef& destination,
    const Saved& saved)
{
    // Another format (a sheet saved as .xlsx) is a converted copy, as a PDF
    // is: the document stays tied to its own file in its own format.
    if (auto record = recordOf(weakSession.lock()); record
        && lowerExtension(destination->displayPath().value_or("")) != lowerExtension(record->absoluteInternalPath())) {
        convertedCopyStep(weakDialog, weakSession, destination, saved);
        return;
    }
    auto dialog = weakDialog.lock();
    auto session = weakSession.lock();
    auto record = recordOf(session);
    if (!record) {
        abandon(dialog);
        return;
    }
    AppFileRef previous = record->relativeUserPath();
    if (!session->doc() || !session->doc()->hasBeenModified()) {
        // The working copy already holds the document as last saved.
        bool hadChanges = record->requiresCopyBack();
        followDocumentPrivacy(*record, record->absoluteInternalPath());
        pointAt(*record, destination);
        copyBack(weakDialog, record, previous, hadChanges, true, saved);
        return;
    }
    if (dialog)
        dialog->showActivityIndicator();
    session->saveTo(record->absoluteInternalPath(),
        [weakDialog, weakSession, destination, previous, saved](int result, int error) {
            auto dialog = weakDialog.lock();
            auto record = recordOf(weakSession.lock());
            if (!record) {
                abandon(dialog);
                return;
            }
            if (isFailure(result)) {
                if (dialog)
                    dialog->hideActivityIndicator();
                SaveHandlers::showFailure(dialog, error, whyWritingFails(record->absoluteInternalPath()));
                return;
            }
            if (result != vexo::SaveResultSaved)
                return;
            // The save above went into the working copy: it holds changes for
            // the previous file too.
            followDocumentPrivacy(*record, record->absoluteInternalPath());
            pointAt(*record, destination);
            copyBack(weakDialog, record, previous, true, false, saved);
        });
}

void removeTemporary(const std::string& path)
{
    FileManagerFactory::defaultManager().removeItemAtPath(path);
}

// Sends the temporary file to the destination, then finishes the dialog.
void sendTemporary(const WeakDialog& weakDialog, const AppFileRef& destination, const std::string& temporary,
    const Saved& saved)
{
    destination->updateFromLocalFile(temporary,
        [weakDialog, temporary, destination, saved](double, TransferState state) {
            if (state == TransferStateInProgress)
                return;
            removeTemporary(temporary);
            auto dialog = weakDialog.lock();
            if (state == TransferStateSucceeded)
                finish(dialog, saved);
            else
                SaveHandlers::showTransferFailure(dialog, destination);
        });
}

// Writes the document into a temporary file with `write`, then sends that
// file to the destination: a converted copy and a PDF go the same way.
using TemporaryWriter = std::function<void(const std::shared_ptr<vexo::VEXODocSession>& session,
    const std::string& path, vexo::ResultCompletion done)>;

void writtenCopyStep(const WeakDialog& weakDialog, const WeakSession& weakSession, const AppFileRef& destination,
    const Saved& saved, const TemporaryWriter& write)
{
    auto dialog = weakDialog.lock();
    auto session = weakSession.lock();
    if (!session || !session->doc()) {
        abandon(dialog);
        return;
    }
    if (dialog)
        dialog->showActivityIndicator();
    auto temporary = FileDatabase::sharedFileDatabase()->freshInternalPathBasedOn(destination->displayPath().value_or(""));
    write(session, temporary, [weakDialog, weakSession, destination, temporary, saved](int result, int error) {
        auto dialog = weakDialog.lock();
        if (dialog)
            dialog->hideActivityIndicator();
        if (!weakSession.lock()) {
            abandon(dialog);
            return;
        }
        if (isFailure(result)) {
            removeTemporary(temporary);
            SaveHandlers::showFailure(dialog, error, whyWritingFails(temporary));
            return;
        }
        if (result != vexo::SaveResultSaved)
            return;
        if (auto record = recordOf(weakSession.lock()))
            followDocumentPrivacy(*record, temporary);
        sendTemporary(weakDialog, destination, temporary, saved);
    });
}

void convertedCopyStep(const WeakDialog& weakDialog, const WeakSession& weakSession, const AppFileRef& destination,
    const Saved& saved)
{
    writtenCopyStep(weakDialog, weakSession, destination, saved,
        [](const std::shared_ptr<vexo::VEXODocSession>& session, const std::string& path, vexo::ResultCompletion done) {
            session->saveTo(path, std::move(done));
        });
}

void pdfStep(const WeakDialog& weakDialog, const WeakSession& weakSession, const AppFileRef& destination,
    const Saved& saved)
{
    writtenCopyStep(weakDialog, weakSession, destination, saved,
        [](const std::shared_ptr<vexo::VEXODocSession>& session, const std::string& path, vexo::ResultCompletion done) {
            // A PDF is saved as the file it is, not as the office redraws it.
            auto record = recordOf(session);
            if (record && record->docType() == vexo::DocTypePdf) {
                bool copied = FileManagerFactory::defaultManager().copyItemAtPath(record->absoluteInternalPath(), path);
                platform::MainQueue::main().async(
                    [done, copied] { done(copied ? vexo::SaveResultSaved : vexo::SaveResultFailed, 0); });
                return;
            }
            session->doc()->exportPDFTo(path, 0, std::move(done));
        });
}

// What confirming the dialog does: the overwrite question first when the
// destination exists, then the step.
SaveViewController::SaveCallback continuation(const WeakDialog& weakDialog, const WeakSession& weakSession, Step step,
    const Saved& saved)
{
    return [weakDialog, weakSession, step, saved](const AppFileRef& destination) {
        if (!destination)
            return;
        if (destination->isDir()) {
            if (auto dialog = weakDialog.lock()) {
                dialog->presentViewController(SaveViewController::folderRefusalAlert(
                                                  platform::Path::lastPathComponent(destination->displayPath().value_or(""))),
                    true);
            }
            return;
        }
        if (!destination->exists()) {
            step(weakDialog, weakSession, destination, saved);
            return;
        }
        auto dialog = weakDialog.lock();
        if (!dialog)
            return;
        auto question = SaveViewController::alertController(
            [weakDialog, weakSession, step, destination, saved] { step(weakDialog, weakSession, destination, saved); },
            platform::Path::lastPathComponent(destination->displayPath().value_or("")));
        dialog->presentViewController(question, true);
    };
}

SaveHandlers::SaveHandler saveHandler(bool pdf)
{
    return [pdf](const std::shared_ptr<ui::ViewController>& presenting, const std::string& name,
               const std::shared_ptr<vexo::VEXODocSession>& session, Saved saved) {
        auto dialog = SaveViewController::instantiate();
        if (!dialog || !presenting)
            return;
        dialog->setInitialTextFieldText(
            pdf ? platform::Path::appendingPathExtension(platform::Path::deletingPathExtension(name), "pdf") : name);
        dialog->setOnSave(continuation(dialog, session, pdf ? pdfStep : saveAsStep, saved));
        presenting->presentViewController(dialog, true);
    };
}

}  // namespace

SaveHandlers::SaveHandler SaveHandlers::saveAsHandler()
{
    return saveHandler(false);
}

SaveHandlers::SaveHandler SaveHandlers::savePdfHandler()
{
    return saveHandler(true);
}

SaveHandlers::SendHandler SaveHandlers::openInHandler()
{
    return [](const vexo::TULKHandlerInfo& info, std::function<void()> done) {
        auto helper = std::make_shared<OpenInHelper>();
        OpenInHelper::setCurrent(helper);
        helper->setCompletion(std::move(done));
        auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath(info.path));
        menu->setDelegate(helper);
        menu->setName(info.filename);
        helper->setInteractionController(menu);
        // When no application takes the file no menu shows, and the engine is
        // not told: the helper waits in the slot for the next open in.
        menu->presentOpenInMenuFromRect(info.button ? info.button->bounds() : ui::Rect {}, info.button, true);
    };
}

SaveHandlers::SendHandler SaveHandlers::shareHandler()
{
    return [](const vexo::TULKHandlerInfo& info, std::function<void()> done) {
        if (!info.presentingVc)
            return;
        auto sheet = std::make_shared<ui::ActivityViewController>(
            std::vector<ui::ActivityItem> { platform::Url::fileURLWithPath(info.path) });
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        sheet->setCompletionWithItemsHandler(
            [done = std::move(done)](const std::optional<std::string>&, bool, const std::vector<ui::ActivityItem>&) {
                if (done)
                    done();
            });
        // Anchored before presenting, so the popover has its place from the start.
        if (auto popover = sheet->popoverPresentationController()) {
            popover->setSourceView(info.button);
            if (info.button)
                popover->setSourceRect(info.button->bounds());
        }
        info.presentingVc->presentViewController(sheet, true);
    };
}

SaveHandlers::OpenUrlHandler SaveHandlers::openUrlHandler()
{
    return [](const std::shared_ptr<ui::ViewController>&, const platform::Url& url) {
        auto& application = ui::Application::shared();
        if (application.canOpenURL(url))
            application.openURL(url);
    };
}

void SaveHandlers::showFailure(const std::shared_ptr<SaveViewController>& dialog, int code,
    const std::optional<platform::Error>& reason)
{
    auto message = platform::stringWithTexts(
        platform::localized("Saving the file failed.\nError code OV%@"), { std::to_string(code) });
    if (reason)
        message += "\n" + platform::failureReason(*reason, platform::FileAccess::Write);
    showFailureMessage(dialog, message);
}

void SaveHandlers::showCopyBackFailure(const std::shared_ptr<SaveViewController>& dialog, const AppFileRef& destination,
    const AppFileRef& keptFor)
{
    auto name = [](const AppFileRef& file) { return file ? file->displayPath().value_or("") : std::string(); };
    showFailureMessage(dialog,
        vexo::TULKDocErrorHandler::messageForCopyBackFailure(
            name(destination), name(keptFor), destination ? destination->lastTransferError() : std::nullopt));
}

void SaveHandlers::showTransferFailure(const std::shared_ptr<SaveViewController>& dialog, const AppFileRef& destination)
{
    auto message = platform::stringWithTexts(platform::localized("\u201c%@\u201d could not be written."),
        { destination ? destination->displayPath().value_or("") : std::string() });
    if (destination && destination->lastTransferError())
        message += " " + platform::failureReason(*destination->lastTransferError(), platform::FileAccess::Write);
    showFailureMessage(dialog, message);
}

void SaveHandlers::showFailureMessage(const std::shared_ptr<SaveViewController>& dialog, const std::string& message)
{
    if (!dialog)
        return;
    auto alert = ui::AlertController::make(platform::localized("File could not be saved"), message,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("Dismiss"), ui::AlertActionStyle::Default));
    dialog->presentViewController(alert, true);
}

}  // namespace orvanta
