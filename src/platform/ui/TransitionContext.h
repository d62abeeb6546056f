#pragma once

#include <functional>
#include <memory>

namespace ui {

class View;
class ViewController;
class ViewControllerAnimatedTransitioning;

enum class TransitionKey { From, To };

// What an animator of a presentation or dismissal works with. The from view is
// given only when the presenter's view takes part (styles that cover it).
class TransitionContext {
public:
    using Finish = std::function<void(bool didComplete)>;

    TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
        std::shared_ptr<ViewController> to, std::shared_ptr<View> fromView, std::shared_ptr<View> toView,
        bool animated, Finish finish);

    std::shared_ptr<View> containerView() const { return container_; }
    std::shared_ptr<View> viewForKey(TransitionKey key) const { return key == TransitionKey::From ? fromView_ : toView_; }
    std::shared_ptr<ViewController> viewControllerForKey(TransitionKey key) const { return key == TransitionKey::From ? from_ : to_; }
    bool isAnimated() const { return animated_; }

    // Ends the transition; only the first call counts.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_; }

    // Kept alive until the transition completes.
    void setAnimator(std::shared_ptr<ViewControllerAnimatedTransitioning> animator) { animator_ = std::move(animator); }

private:
    std::shared_ptr<View> container_;
    std::shared_ptr<ViewController> from_;
    std::shared_ptr<ViewController> to_;
    std::shared_ptr<View> fromView_;
    std::shared_ptr<View> toView_;
    bool animated_;
    Finish finish_;
    bool completed_ = false;
    std::shared_ptr<ViewControllerAnimatedTransitioning> animator_;
};

}  // namespace ui
