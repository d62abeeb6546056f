/*
 * Turns document errors into alerts. messageForError maps error codes to localized text, and the
 * copy-back and changed-on-service helpers build longer messages from a file name and an optional
 * platform error. Each handler builds an alert, adds actions whose callbacks run only when given,
 * and presents it over a weakly held screen, so nothing is shown once that screen is gone. Whether
 * a copy back may pass on a later save decides both what the message promises and whether Save As
 * is offered.
 */
#include "vexo/TULKDocErrorHandler.h"

#include "vexo/EngineTypes.h"

#include "platform/base/FailureReason.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/Localization.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"

namespace vexo {

namespace {

// Over whatever the screen shows; one on its way in or out is waited for by
// the toolkit, so the alert is never dropped.
void presentOverTop(const std::weak_ptr<ui::ViewController>& weakScreen,
    const std::shared_ptr<ui::AlertController>& alert)
{
    // Nothing is shown once the screen is gone; otherwise the chain of presented controllers is
    // walked to its end and the alert goes there.
    auto host = weakScreen.lock();
    if (!host)
        return;
    while (auto presented = host->presentedViewController())
        host = presented;
    host->presentViewController(alert, true);
}

}  // namespace

// The handler keeps both the screen and the document only weakly, so it keeps neither alive.
std::shared_ptr<TULKDocErrorHandler> TULKDocErrorHandler::errorHandlerForViewController(
    const std::shared_ptr<ui::ViewController>& viewController, const std::shared_ptr<VEXODoc>& doc)
{
    return std::make_shared<TULKDocErrorHandler>(viewController, doc);
}

TULKDocErrorHandler::TULKDocErrorHandler(std::weak_ptr<ui::ViewController> viewController, std::weak_ptr<VEXODoc> doc)
    : viewController_(std::move(viewController))
    , doc_(std::move(doc))
{
}

std::string TULKDocErrorHandler::messageForError(int code)
{
    // Codes not listed fall through to the generic message below.
    switch (code) {
    case ErrorFileNotFound: return platform::localized("The document could not be found.");
    case ErrorCannotOpen:
        return platform::localized("The document is damaged or in a format that cannot be opened. Try opening it in "
                                   "the program that made it and saving it again.");
    case ErrorPasswordProtected:
        return platform::localized("The document is protected by a password, which cannot be entered here. Remove "
                                   "the password in the program that made it, then open it again.");
    case ErrorSaveFailed: return platform::localized("The document could not be saved.");
    case ErrorExportFailed: return platform::localized("The document could not be exported as PDF.");
    case ErrorSessionClosed: return platform::localized("The document has already been closed.");
    case ErrorEngineUnavailable: return platform::localized("The document engine is not available.");
    case ErrorNotLoaded: return platform::localized("The document has not finished loading.");
    case ErrorEncodingCannotHold:
        return platform::localized("The file's character encoding cannot hold some of the text typed into it. Save it "
                                   "in UTF-8, which holds every character?");
    case ErrorEncodingUncertain:
        return platform::localized("The file's character encoding could not be told for certain, so the file was not "
                                   "written over. Save it in UTF-8, as it is shown?");
    case ErrorTooLarge:
        return platform::localized("The document is too large to open here: its size, or what it expands to, passes "
                                   "what Orvanta can hold safely. Open it in the program that made it.");
    case ErrorEngineFailed:
        return platform::localized("The document engine could not carry out the last action on the document.");
    default: break;
    }
    return platform::localized("Something went wrong with the document.");
}


bool TULKDocErrorHandler::copyBackMayPassLater(const std::optional<platform::Error>& reason)
{
    // No reason counts as passable: with nothing known, a later save is assumed able to succeed.
    return !reason || platform::failureMayPassLater(*reason);
}

std::string TULKDocErrorHandler::messageForCopyBackFailure(const std::string& fileName, const std::string& keptForName,
    const std::optional<platform::Error>& reason)
{
    // Built in parts: what failed, the platform's write-failure reason when known, then what
    // becomes of the changes.
    auto message = platform::stringWithTexts(platform::localized("Your changes could not be copied to \u201c%@\u201d."), { fileName }) + " ";
    if (reason)
        message += platform::failureReason(*reason, platform::FileAccess::Write) + " ";
    // When the changes are kept under another name, that name is promised the copy back whatever
    // the reason.
    if (!keptForName.empty() && keptForName != fileName)
        return message
            + platform::stringWithTexts(
                platform::localized("Orvanta keeps them and copies them back to \u201c%@\u201d the next time you save."),
                { keptForName });
    // Promising a later copy back is only honest where trying again can pass.
    if (copyBackMayPassLater(reason))
        return message + platform::localized("Orvanta keeps them and copies them back the next time you save.");
    // With no later copy back to promise, the message points to Save As.
    return message + platform::localized("Orvanta keeps them; use Save As to save them as another file.");
}

void TULKDocErrorHandler::handleCopyBackFailure(const std::string& fileName, const std::optional<platform::Error>& reason,
    std::function<void()> saveAs, std::function<void()> signIn)
{
    // No kept-for name is given, so the message depends only on the reason.
    auto alert = ui::AlertController::make(platform::localized("File could not be saved"),
        messageForCopyBackFailure(fileName, {}, reason), ui::AlertControllerStyle::Alert);
    // Sign In appears whenever a callback is given. Save As appears only when the failure will not
    // pass on a later save, which matches the message that points there.
    if (signIn) {
        alert->addAction(ui::AlertAction::make(platform::localized("Sign In"), ui::AlertActionStyle::Default,
            [signIn = std::move(signIn)](ui::AlertAction&) { signIn(); }));
    }
    if (saveAs && !copyBackMayPassLater(reason)) {
        alert->addAction(ui::AlertAction::make(platform::localized("Save As"), ui::AlertActionStyle::Default,
            [saveAs = std::move(saveAs)](ui::AlertAction&) { saveAs(); }));
    }
    // Dismiss is always there, so the alert can be closed without acting.
    alert->addAction(ui::AlertAction::make(platform::localized("Dismiss"), ui::AlertActionStyle::Cancel));
    presentOverTop(viewController_, alert);
}

void TULKDocErrorHandler::askAboutChangedFile(const std::string& fileName, std::function<void()> overwrite,
    std::function<void()> saveAs)
{
    auto alert = ui::AlertController::make(platform::localized("File changed by another program"),
        platform::stringWithTexts(
            platform::localized("\u201c%@\u201d was changed by another program since it was opened or last saved "
                                "here. Replace it with your version, or save your version as another file?"),
            { fileName }),
        ui::AlertControllerStyle::Alert);
    // Replace is marked destructive because it overwrites the other program's changes; each action
    // runs its callback only if one was given.
    alert->addAction(ui::AlertAction::make(platform::localized("Replace"), ui::AlertActionStyle::Destructive,
        [overwrite = std::move(overwrite)](ui::AlertAction&) {
            if (overwrite)
                overwrite();
        }));
    alert->addAction(ui::AlertAction::make(platform::localized("Save As"), ui::AlertActionStyle::Default,
        [saveAs = std::move(saveAs)](ui::AlertAction&) {
            if (saveAs)
                saveAs();
        }));
    alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    presentOverTop(viewController_, alert);
}

bool TULKDocErrorHandler::isChangedOnService(const std::optional<platform::Error>& reason)
{
    // True only for file-domain errors saying the file changed on, or went from, its storage
    // service; no reason gives false.
    return reason && reason->domain() == platform::FileError::Domain
        && (reason->code() == platform::FileError::ChangedOnService
            || reason->code() == platform::FileError::GoneFromService);
}

std::string TULKDocErrorHandler::messageForChangedOnService(const std::string& fileName, const platform::Error& reason)
{
    // One message shape serves both cases, with wording for a gone file or a changed one.
    const bool gone = reason.code() == platform::FileError::GoneFromService;
    auto message = platform::stringWithTexts(gone ? platform::localized("\u201c%@\u201d is no longer on its storage service, so your "
                                                   "changes could not be copied to it.")
                             : platform::localized("\u201c%@\u201d changed on its storage service since it was "
                                                   "opened or last saved here, so your changes could not be copied "
                                                   "to it."),
        { fileName });
    // The platform's reason is added without a file-access kind, unlike the copy-back messages.
    message += " " + platform::failureReason(reason) + " ";
    message += gone ? platform::localized("Orvanta keeps your changes: save them as a new file, or overwrite to put "
                                          "the file back with your version.")
                    : platform::localized("Orvanta keeps your changes: save them as a new file, or overwrite the "
                                          "file on the service with your version.");
    return message;
}

void TULKDocErrorHandler::askAboutChangedOnService(const std::string& fileName, const platform::Error& reason,
    std::function<void()> overwrite, std::function<void()> saveAs)
{
    const bool gone = reason.code() == platform::FileError::GoneFromService;
    // The title wording is chosen first and the chosen text is then localized.
    auto alert = ui::AlertController::make(
        platform::localized(gone ? "File no longer on the service" : "File changed on the service"),
        messageForChangedOnService(fileName, reason), ui::AlertControllerStyle::Alert);
    // Kept in a variable so it can also be made the preferred action below.
    auto saveAsAction = ui::AlertAction::make(platform::localized("Save As"), ui::AlertActionStyle::Default,
        [saveAs = std::move(saveAs)](ui::AlertAction&) {
            if (saveAs)
                saveAs();
        });
    alert->addAction(saveAsAction);
    alert->addAction(ui::AlertAction::make(platform::localized("Overwrite"), ui::AlertActionStyle::Destructive,
        [overwrite = std::move(overwrite)](ui::AlertAction&) {
            if (overwrite)
                overwrite();
        }));
    alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    // Saving elsewhere loses nothing, so it is what Return chooses.
    alert->setPreferredAction(saveAsAction);
    presentOverTop(viewController_, alert);
}

void TULKDocErrorHandler::handlerError(int code, std::function<void()> acknowledged,
    const std::optional<platform::Error>& reason)
{
    // Unlike the other handlers, this presents on the held view controller itself, not over what
    // it presents, and only while that controller exists.
    auto viewController = viewController_.lock();
    if (!viewController)
        return;
    auto message = messageForError(code);
    // The reason's write-failure text follows the code's message, separated by a space.
    if (reason)
        message += " " + platform::failureReason(*reason, platform::FileAccess::Write);
    auto alert = ui::AlertController::make(platform::localized("Document error"), message,
        ui::AlertControllerStyle::Alert);
    // acknowledged runs when OK is chosen, if one was given.
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default,
        [acknowledged = std::move(acknowledged)](ui::AlertAction&) {
            if (acknowledged)
                acknowledged();
        }));
    viewController->presentViewController(alert, true);
}

}  // namespace vexo
