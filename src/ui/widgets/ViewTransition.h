#pragma once

#include "platform/ui/ViewControllerTransitioningDelegate.h"

#include <memory>

namespace orvanta {

// Supplies the slide for presenting and dismissing a full-screen controller;
// no interactive animators and no presentation controller.
class ViewTransition : public ui::ViewControllerTransitioningDelegate {
public:
    static std::shared_ptr<ViewTransition> viewTransition();

    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
        const std::shared_ptr<ui::ViewController>& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ui::ViewController>& dismissed) override;
};

}  // namespace orvanta
