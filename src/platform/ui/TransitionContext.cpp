#include "platform/ui/TransitionContext.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerAnimatedTransitioning.h"

namespace ui {

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
    std::shared_ptr<ViewController> to, std::shared_ptr<View> fromView, std::shared_ptr<View> toView, bool animated,
    Finish finish)
    : container_(std::move(container))
    , from_(std::move(from))
    , to_(std::move(to))
    , fromView_(std::move(fromView))
    , toView_(std::move(toView))
    , animated_(animated)
    , finish_(std::move(finish))
{
}

void TransitionContext::completeTransition(bool didComplete)
{
    if (completed_)
        return;
    completed_ = true;
    auto finish = std::move(finish_);
    auto animator = std::move(animator_);
    if (finish)
        finish(didComplete);
}

}  // namespace ui
