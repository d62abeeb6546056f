#pragma once

#include <memory>

namespace ui {

class ViewController;
class ViewControllerAnimatedTransitioning;

// Supplies the animators of a controller's presentation and dismissal; null
// means the toolkit's own transition.
class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source)
    {
        (void)presented, (void)presenting, (void)source;
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ViewController>& dismissed)
    {
        (void)dismissed;
        return nullptr;
    }
};

}  // namespace ui
