#include "platform/ui/CannotOpenAlert.h"

#include "platform/base/FailureReason.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"

namespace ui {

std::shared_ptr<AlertController> cannotOpenAlert(const std::string& path, const std::optional<platform::Error>& why)
{
    auto message = platform::stringWithTexts(
        platform::localized("\u201c%@\u201d could not be opened."), { platform::Path::lastPathComponent(path) });
    if (why)
        message += " " + platform::failureReason(*why, platform::FileAccess::Read);
    auto alert = AlertController::make(platform::localized("Cannot open document"), message, AlertControllerStyle::Alert);
    alert->addAction(AlertAction::make(platform::localized("Dismiss"), AlertActionStyle::Default));
    return alert;
}

}  // namespace ui
