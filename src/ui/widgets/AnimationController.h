#pragma once

#include "platform/ui/ViewControllerAnimatedTransitioning.h"

#include <memory>

namespace orvanta {

constexpr double StandardAnimationDuration = 0.3;

// Slides a presented controller in from the right, or a dismissed one out to
// the right, over the container's width. It always completes.
class AnimationController : public ui::ViewControllerAnimatedTransitioning {
public:
    static std::shared_ptr<AnimationController> initForPresented();
    static std::shared_ptr<AnimationController> initForDissmissed();

    explicit AnimationController(bool presenting) : presenting_(presenting) {}

    bool presenting() const { return presenting_; }
    void setPresenting(bool presenting) { presenting_ = presenting; }

    double transitionDuration(const ui::TransitionContext* context) const override;
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override;

private:
    bool presenting_;
};

}  // namespace orvanta
