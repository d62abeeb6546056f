/*
 * Slides views sideways within a transition's container. When presenting, the incoming view starts
 * one container-width to the right and moves onto the container's frame. When dismissing, the
 * incoming view is put behind the outgoing one, which slides off to the right. The completion
 * hides and detaches the outgoing view, then reports the transition finished.
 */
#include "ui/widgets/AnimationController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"

namespace orvanta {

std::shared_ptr<AnimationController> AnimationController::initForPresented()
{
    return std::make_shared<AnimationController>(true);
}

std::shared_ptr<AnimationController> AnimationController::initForDissmissed()
{
    return std::make_shared<AnimationController>(false);
}

double AnimationController::transitionDuration(const ui::TransitionContext*) const
{
    return StandardAnimationDuration;
}

void AnimationController::animateTransition(const std::shared_ptr<ui::TransitionContext>& context)
{
    auto to = context->viewForKey(ui::TransitionKey::To);
    auto from = context->viewForKey(ui::TransitionKey::From);
    auto container = context->containerView();
    ui::Rect frame = container->frame();
    // The spot just past the container's right edge: for a container at x 0 and 320 wide, offRight
    // starts at x 320 with the same size.
    ui::Rect offRight(frame.x() + frame.width(), frame.y(), frame.width(), frame.height());

    if (to) {
        to->setFrame(presenting_ ? offRight : frame);
        to->setHidden(false);
        // When dismissing, the revealed view goes below the outgoing one, so the slide uncovers it
        // instead of covering it.
        if (presenting_ || !from)
            container->addSubview(to);
        else
            container->insertSubviewBelow(to, from);
    }

    bool presenting = presenting_;
    ui::Animation::animate(transitionDuration(context.get()), [&] {
        if (presenting && to)
            to->setFrame(frame);
        if (!presenting && from)
            from->setFrame(offRight);
    }, [context, from](bool) {
        // The completion takes context and from by value, so both are still held when it runs
        // after the animation.
        if (from) {
            from->setHidden(true);
            from->removeFromSuperview();
        }
        context->completeTransition(true);
    });
}

}  // namespace orvanta
