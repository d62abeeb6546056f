#include "platform/ui/PrintInteractionController.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/PrintPageRenderer.h"

namespace ui {

PrintInteractionController& PrintInteractionController::sharedPrintController()
{
    static PrintInteractionController controller;
    return controller;
}

bool PrintInteractionController::presentAnimated(bool, Completion completion)
{
    if (presented_)
        return false;
    presented_ = true;
    completion_ = std::move(completion);
    return true;
}

void PrintInteractionController::finish(bool completed, const std::optional<std::string>& error)
{
    if (!presented_)
        return;
    presented_ = false;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) {
        platform::MainQueue::main().async([completion = std::move(completion), completed, error] {
            completion(sharedPrintController(), completed, error);
        });
    }
}

void PrintInteractionController::reset()
{
    renderer_.reset();
    showsPageRange_ = false;
    presented_ = false;
    completion_ = nullptr;
}

}  // namespace ui
