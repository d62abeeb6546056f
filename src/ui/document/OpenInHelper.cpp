#include "ui/document/OpenInHelper.h"

#include "platform/ui/DocumentInteractionController.h"

namespace orvanta {

namespace {

std::shared_ptr<OpenInHelper>& slot()
{
    static std::shared_ptr<OpenInHelper> helper;
    return helper;
}

}  // namespace

std::shared_ptr<OpenInHelper> OpenInHelper::current()
{
    return slot();
}

void OpenInHelper::setCurrent(std::shared_ptr<OpenInHelper> helper)
{
    slot() = std::move(helper);
}

void OpenInHelper::completed()
{
    auto keepAlive = shared_from_this();
    interactionController_.reset();
    // A helper that a newer one has replaced leaves the newer one in place.
    if (slot().get() == this)
        slot().reset();
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion)
        completion();
}

void OpenInHelper::willBeginSendingToApplication(ui::DocumentInteractionController&, const std::string&)
{
    sending_ = true;
}

void OpenInHelper::didDismissOpenInMenu(ui::DocumentInteractionController&)
{
    if (!sending_)
        completed();
}

void OpenInHelper::didEndSendingToApplication(ui::DocumentInteractionController&, const std::string&)
{
    completed();
}

}  // namespace orvanta
