#pragma once

#include <memory>

namespace ui {

class TransitionContext;

// An animator for one presentation or dismissal. It must call
// completeTransition on the context when its animation ends.
class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(const TransitionContext* context) const = 0;
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
};

}  // namespace ui
