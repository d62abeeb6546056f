/*
 * Answers the platform's transition requests: presenting gets AnimationController's presented-side
 * animator and dismissing gets its dismissed-side one, whichever controllers take part.
 */
#include "ui/widgets/ViewTransition.h"

#include "ui/widgets/AnimationController.h"

namespace orvanta {

// Each call makes a new delegate; no instance is shared between callers.
std::shared_ptr<ViewTransition> ViewTransition::viewTransition()
{
    return std::make_shared<ViewTransition>();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> ViewTransition::animationControllerForPresentedController(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&,
    const std::shared_ptr<ui::ViewController>&)
{
    return AnimationController::initForPresented();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> ViewTransition::animationControllerForDismissedController(
    const std::shared_ptr<ui::ViewController>&)
{
    return AnimationController::initForDissmissed();
}

}  // namespace orvanta
