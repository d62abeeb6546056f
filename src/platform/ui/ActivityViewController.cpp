/*
 * Holds the items a share sheet offers. finish dismisses the sheet, then reports the chosen
 * activity to the completion handler, with no returned items.
 */
#include "platform/ui/ActivityViewController.h"

namespace ui {

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items) : items_(std::move(items)) {}

std::vector<std::string> ActivityViewController::availableActivityTypes()
{
    return {"copy", "mail", "save"};
}

bool ActivityViewController::finish(const std::optional<std::string>& activityType, bool completed)
{
    // A second finish during the dismissal is refused, as is one while the sheet is not presented.
    if (finishing_ || !presentingViewController())
        return false;
    finishing_ = true;
    auto keepAlive = selfAs<ActivityViewController>();
    dismissViewController(true, [keepAlive, activityType, completed] {
        keepAlive->finishing_ = false;
        if (keepAlive->completion_)
            keepAlive->completion_(activityType, completed, {});
    });
    return true;
}

}  // namespace ui
