#include "vexo/TULKDocErrorHandler.h"

#include "vexo/EngineTypes.h"

#include "platform/base/Localization.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"

namespace vexo {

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
    switch (code) {
    case ErrorFileNotFound: return platform::localized("The document could not be found.");
    case ErrorCannotOpen: return platform::localized("The document is damaged or in a format that cannot be opened.");
    case ErrorPasswordProtected: return platform::localized("The document is protected by a password.");
    case ErrorSaveFailed: return platform::localized("The document could not be saved.");
    case ErrorExportFailed: return platform::localized("The document could not be exported as PDF.");
    case ErrorSessionClosed: return platform::localized("The document has already been closed.");
    case ErrorEngineUnavailable: return platform::localized("The document engine is not available.");
    case ErrorNotLoaded: return platform::localized("The document has not finished loading.");
    default: break;
    }
    return platform::localized("Something went wrong with the document.");
}

void TULKDocErrorHandler::handlerError(int code)
{
    auto viewController = viewController_.lock();
    if (!viewController)
        return;
    auto alert = ui::AlertController::make(platform::localized("Document error"), messageForError(code),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default));
    viewController->presentViewController(alert, true);
}

}  // namespace vexo
