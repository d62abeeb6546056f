/*
 * Runs the life of a view controller: loading its view lazily, tracking its appearance, presenting
 * and dismissing other controllers modally, holding child controllers and following storyboard
 * segues. Presentation links a host's presented_ to the controller's weak presenting_, and the
 * host's transitioning_ flag stays set until a finish closure, passed to a TransitionContext,
 * clears it. While a transition runs, new presentations and dismissals wait in afterTransition_,
 * and runAfterTransition replays them once the flag drops. Appearance moves through
 * beginAppearanceTransition and then endAppearanceTransition, and both reach child controllers
 * whose views lie inside this controller's view.
 */
#include "platform/ui/ViewController.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewControllerAnimatedTransitioning.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>

namespace ui {

namespace {

// Problems that should not abort the caller are reported on stderr with a "ui: " prefix, and the
// operation is then dropped.
void warn(const std::string& message)
{
    std::fprintf(stderr, "ui: %s\n", message.c_str());
}

// Only these two styles take the presenter's view off screen and run its disappear and appear
// callbacks; sheets and popovers leave it showing.
bool coversPresenter(ModalPresentationStyle style)
{
    return style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
}

// A presentation that waited for a transition goes over whatever shows from
// the controller it waited on once that has ended.
void presentOverTop(std::shared_ptr<ViewController> host, const std::shared_ptr<ViewController>& controller,
    bool animated, ViewController::Completion completion)
{
    // While the controller waited, it may have been presented or made a child; it is then dropped
    // with a warning, not thrown on.
    if (controller->presentingViewController() || controller->parentViewController()) {
        warn("a waiting presentation of " + controller->className() + " is dropped: it shows already");
        return;
    }
    // Climbs to the topmost presented controller: if the host presents B and B presents C, the
    // waiting controller goes on C.
    while (auto presented = host->presentedViewController())
        host = presented;
    // Runs from a finish closure, so an exception (an already presented controller, or a
    // validatePresentation override that throws) is caught here and not thrown into the
    // transition's end.
    try {
        host->presentViewController(controller, animated, std::move(completion));
    } catch (const platform::Exception& exception) {
        warn("a waiting presentation of " + controller->className() + " failed: " + exception.reason());
    }
}

}  // namespace

ViewController::ViewController() = default;

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

// Clears the root view's weak back link, so the view no longer names this controller through
// viewController().
ViewController::~ViewController()
{
    if (view_)
        view_->controller_.reset();
}

// Lazy load, once per view: loadView, a plain View if an override set none, the storyboard's embed
// segues, then viewDidLoad, so viewDidLoad already sees embedded children.
std::shared_ptr<View> ViewController::view()
{
    if (view_)
        return view_;
    // Holds a strong reference while overridable code runs, so the controller cannot be freed
    // during its own load; the controller must be owned by a shared_ptr.
    auto keepAlive = self();
    loadView();
    if (!view_)
        setView(std::make_shared<View>());
    runEmbedSegues();
    viewDidLoad();
    return view_;
}

// Unlinks the old view before linking the new one, so at most one view points back to this
// controller.
void ViewController::setView(const std::shared_ptr<View>& view)
{
    if (view_)
        view_->controller_.reset();
    view_ = view;
    if (view_)
        view_->controller_ = self();
}

// Tries the storyboard scene's loader first, then the nib, then an empty view sized to the key
// window's bounds (a default Rect when there is no key window).
void ViewController::loadView()
{
    std::shared_ptr<View> root;
    if (storyboard_) {
        if (const auto* scene = storyboard_->scene(sceneIdentifier_); scene && scene->loadView)
            root = scene->loadView(*this);
    }
    if (!root && !nibName_.empty())
        root = Nib::instantiate(nibName_, this);
    if (!root) {
        Rect frame;
        if (auto w = Application::shared().keyWindow())
            frame = w->bounds();
        root = std::make_shared<View>(frame);
    }
    setView(root);
}

// Each Embed segue in the scene gets a fresh destination, goes through prepareForSegue with an
// empty sender, and is then performed, in the scene's order.
void ViewController::runEmbedSegues()
{
    if (!storyboard_)
        return;
    const auto* scene = storyboard_->scene(sceneIdentifier_);
    if (!scene)
        return;
    for (const auto& t : scene->segues) {
        if (t.kind != SegueKind::Embed)
            continue;
        auto destination = storyboard_->instantiateViewControllerWithIdentifier(t.destination);
        StoryboardSegue segue(t.identifier, self(), destination, t);
        prepareForSegue(segue, Sender{});
        segue.perform();
    }
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

// A repeat in the same direction is ignored: beginning to appear while Appearing or Appeared does
// nothing, and the same holds for disappearing.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keepAlive = self();
    if (appearing) {
        if (appearanceState_ == AppearanceState::Appeared || appearanceState_ == AppearanceState::Appearing)
            return;
        // Appearing forces the view to load, so viewWillAppear always runs after viewDidLoad.
        view();
        appearanceState_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        auto now = traitCollection();
        // traitCollectionDidChange fires only when both the remembered and the current traits are
        // specified and they differ; if compact was remembered and the view now shows regular, the
        // callback gets compact and lastTraits_ already holds regular.
        if (lastTraits_ != TraitCollection{} && now != TraitCollection{} && now != lastTraits_) {
            auto previous = lastTraits_;
            lastTraits_ = now;
            traitCollectionDidChange(previous);
        }
        if (now != TraitCollection{})
            lastTraits_ = now;
        viewWillAppear(animated);
    } else {
        if (appearanceState_ == AppearanceState::Disappeared || appearanceState_ == AppearanceState::Disappearing)
            return;
        appearanceState_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Iterates over a copy, because callbacks may add or remove children. Children whose views are
    // not inside this view keep their current state.
    auto children = children_;
    for (const auto& child : children) {
        auto childView = child->viewIfLoaded();
        if (childView && view_ && childView->isDescendantOfView(*view_))
            child->beginAppearanceTransition(appearing, animated);
    }
}

// Finishes only a transition in flight; in any other state it returns without calling
// viewDidAppear or viewDidDisappear.
void ViewController::endAppearanceTransition()
{
    auto keepAlive = self();
    if (appearanceState_ == AppearanceState::Appearing) {
        appearanceState_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearanceState_ == AppearanceState::Disappearing) {
        appearanceState_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    // Children are finished only if they are still mid-transition, so those skipped by
    // beginAppearanceTransition stay untouched.
    auto children = children_;
    for (const auto& child : children) {
        if (child->appearanceState_ == AppearanceState::Appearing
            || child->appearanceState_ == AppearanceState::Disappearing)
            child->endAppearanceTransition();
    }
}

// Only child controllers are handled; unparented ones get their appearance from presentation. A
// move that happens during a transition of the child or the parent is ignored, because that
// transition's begin and end already cover it.
void ViewController::viewDidMoveToWindow(bool inWindow)
{
    auto parent = parentViewController();
    if (!parent)
        return;
    auto busy = [](AppearanceState s) { return s == AppearanceState::Appearing || s == AppearanceState::Disappearing; };
    if (busy(appearanceState_) || busy(parent->appearanceState_))
        return;
    // Comes back only under an appeared parent; a child whose view enters the window while the
    // parent is still hidden waits for the parent's own transition.
    if (inWindow && appearanceState_ == AppearanceState::Disappeared && parent->appearanceState_ == AppearanceState::Appeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearanceState_ == AppearanceState::Appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// Goes up through parents and then presenters, taking the traits of the first window one of their
// views is in.
TraitCollection ViewController::traitCollection() const
{
    auto inWindow = [](const ViewController& c) -> std::shared_ptr<Window> {
        return c.view_ ? c.view_->window() : nullptr;
    };
    const ViewController* top = this;
    for (const ViewController* c = this; c;) {
        if (auto w = inWindow(*c))
            return TraitCollection::forSize(w->bounds().size);
        // top ends at the outermost controller reached, so the next loop starts from the bottom of
        // its presentation stack.
        top = c;
        if (auto p = c->parent_.lock())
            c = p.get();
        else if (auto q = c->presenting_.lock())
            c = q.get();
        else
            c = nullptr;
    }
    // A covered presenter is out of the window: its presented controllers are in it.
    for (auto p = top->presented_; p; p = p->presented_) {
        if (auto w = inWindow(*p))
            return TraitCollection::forSize(w->bounds().size);
    }
    // Returns the last traits seen when no controller in the chain has a view in a window.
    return lastTraits_;
}

void ViewController::traitCollectionDidChange(const TraitCollection&) {}

// Every controller under this one, children first and then the presented one, receives the same
// previous traits, while each recomputes its own lastTraits_.
void ViewController::notifyTraitChange(const TraitCollection& previous)
{
    auto keepAlive = self();
    lastTraits_ = traitCollection();
    traitCollectionDidChange(previous);
    auto children = children_;
    for (const auto& child : children)
        child->notifyTraitChange(previous);
    if (auto presented = presented_)
        presented->notifyTraitChange(previous);
}

// Passes the warning down in the same order as trait changes: this controller, its children, then
// what it presents.
void ViewController::forwardMemoryWarning()
{
    auto keepAlive = self();
    didReceiveMemoryWarning();
    auto children = children_;
    for (const auto& child : children)
        child->forwardMemoryWarning();
    if (auto presented = presented_)
        presented->forwardMemoryWarning();
}

// Presentation and dismissal act on the outermost container: a child inside a NavigationController
// presents from the navigation controller.
std::shared_ptr<ViewController> ViewController::topOfParentChain()
{
    auto top = self();
    while (auto p = top->parentViewController())
        top = p;
    return top;
}

// Created on first request and only for the Popover style; with any other style this returns null
// even if one was made earlier.
std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController()
{
    if (presentationStyle_ != ModalPresentationStyle::Popover)
        return nullptr;
    if (!popover_)
        popover_ = std::make_shared<PopoverPresentationController>();
    return popover_;
}

// A child reports what its nearest ancestor presents, checking itself first.
std::shared_ptr<ViewController> ViewController::presentedViewController() const
{
    for (auto c = std::const_pointer_cast<ViewController>(std::static_pointer_cast<const ViewController>(shared_from_this())); c;
         c = c->parentViewController()) {
        if (c->presented_)
            return c->presented_;
    }
    return nullptr;
}

// Like presentedViewController: a child inside a presented container reports that container's
// presenter.
std::shared_ptr<ViewController> ViewController::presentingViewController() const
{
    for (auto c = std::const_pointer_cast<ViewController>(std::static_pointer_cast<const ViewController>(shared_from_this())); c;
         c = c->parentViewController()) {
        if (auto p = c->presenting_.lock())
            return p;
    }
    return nullptr;
}

// The base accepts every presenter; it runs before any link is set, so an override that throws
// leaves both controllers untouched.
void ViewController::validatePresentation(const ViewController&) const {}

// Gives the controller whose running transition a new request must wait for: this one, or the
// presenter that is presenting or dismissing this one.
std::shared_ptr<ViewController> ViewController::transitionUnderWay()
{
    if (transitioning_)
        return self();
    if (beingPresented_ || beingDismissed_) {
        if (auto presenter = presenting_.lock(); presenter && presenter->transitioning_)
            return presenter;
    }
    return nullptr;
}

// Replays queued actions first in, first out, and stops once one of them leaves this controller
// transitioning; the rest then wait for that transition's finish.
void ViewController::runAfterTransition()
{
    auto keepAlive = self();
    while (!transitioning_ && !afterTransition_.empty()) {
        auto next = std::move(afterTransition_.front());
        afterTransition_.pop_front();
        next();
    }
}

// A popover already on screen is laid out again at once, with the new size.
void ViewController::setPreferredContentSize(Size size)
{
    preferredContentSize_ = size;
    auto presenter = presentingViewController();
    if (presenter && view_ && presentationStyle_ == ModalPresentationStyle::Popover)
        view_->setFrame(presentedFrame(*presenter));
}

namespace {

// Gap kept between a popover and the window's sides whenever the width allows.
constexpr double PopoverSideMargin = 8;

}  // namespace

// With no presenter window, full is a default Rect and every style gets it (or a size capped by
// it).
Rect ViewController::presentedFrame(const ViewController& presenter) const
{
    auto window = presenter.view_ ? presenter.view_->window() : nullptr;
    Rect full = window ? window->bounds() : Rect();
    bool compact = TraitCollection::forSize(full.size).horizontalSizeClass == SizeClass::Compact;
    switch (presentationStyle_) {
    case ModalPresentationStyle::Popover: {
        Size size = preferredContentSize_;
        // Unset sizes become 320 by 480. In a 375 by 667 window, side is min((375 - 320) / 2, 8) =
        // 8, and an anchor centred at x 30 gives x = clamp(-130, 8, 47) = 8.
        if (size.width <= 0 || size.height <= 0)
            size = {320, 480};
        size.width = std::min(size.width, full.width());
        size.height = std::min(size.height, full.height());
        Rect anchor;
        // Without a source view, the anchor stays a default Rect.
        if (popover_ && popover_->sourceView())
            anchor = popover_->sourceView()->convertRectToView(popover_->sourceRect(), nullptr);
        // It keeps clear of the window's sides as far as it fits, never drawn
        // against them.
        double side = std::clamp((full.width() - size.width) / 2, 0.0, PopoverSideMargin);
        double x = std::clamp(anchor.midX() - size.width / 2, side, std::max(side, full.width() - size.width - side));
        double y = anchor.maxY();
        // When the popover does not fit below the anchor, it goes above it, never above the
        // window's top edge.
        if (y + size.height > full.height())
            y = std::max(0.0, anchor.minY() - size.height);
        return Rect(x, y, size.width, size.height);
    }
    case ModalPresentationStyle::PageSheet:
    case ModalPresentationStyle::FormSheet: {
        // In a compact-width window a sheet takes the full window; otherwise it is 540 by 620,
        // centred: in a 1024 by 768 window its origin is (242, 74).
        if (compact)
            return full;
        Size size{std::min(540.0, full.width()), std::min(620.0, full.height())};
        return Rect((full.width() - size.width) / 2, (full.height() - size.height) / 2, size.width, size.height);
    }
    default:
        return full;
    }
}

// Works on the outermost container. A request made during a transition is queued; an already
// presenting host or one outside a window gets a warning; a controller already presented or
// parented throws.
void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
    Completion completion)
{
    auto host = topOfParentChain();
    if (!controller)
        return;
    if (auto busy = host->transitionUnderWay()) {
        // When run later, the queued closure presents on top of whatever the busy controller shows
        // by then.
        busy->afterTransition_.push_back([busy, controller, animated, completion] {
            presentOverTop(busy, controller, animated, completion);
        });
        return;
    }
    if (host->presented_) {
        warn("attempt to present " + controller->className() + " on " + host->className() + " which is already presenting");
        return;
    }
    auto window = host->view_ ? host->view_->window() : nullptr;
    if (!window) {
        warn("attempt to present " + controller->className() + " on " + host->className() + " whose view is not in the window hierarchy");
        return;
    }
    if (controller->parentViewController() || controller->presenting_.lock()) {
        throw platform::Exception("InvalidArgument", "Application tried to present modally a view controller that is already being presented");
    }
    controller->validatePresentation(*host);

    // Links and flags are set before the presented view loads, so viewDidLoad already sees its
    // presenter and later requests see a busy host.
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->beingPresented_ = true;
    host->transitioning_ = true;
    bool covers = coversPresenter(controller->presentationStyle_);
    auto toView = controller->view();
    // Non-covering styles give the transition no from view, since the presenter stays on screen.
    auto fromView = covers ? host->view_ : nullptr;
    Rect finalFrame = controller->presentedFrame(*host);
    // Every style but popovers gets flexible width and height, so the view follows window size
    // changes.
    if (controller->presentationStyle_ != ModalPresentationStyle::Popover)
        toView->setAutoresizingMask(Autoresizing::FlexibleSize);

    // The covered presenter starts disappearing before the presented controller starts appearing.
    if (covers)
        host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    // If the transition did not complete, every step is undone: the view leaves its superview, the
    // links drop, each side runs its appearance callbacks back, and the completion is skipped.
    auto finish = [host, controller, covers, completion = std::move(completion)](bool didComplete) {
        host->transitioning_ = false;
        controller->beingPresented_ = false;
        if (!didComplete) {
            controller->view_->removeFromSuperview();
            host->presented_.reset();
            controller->presenting_.reset();
            controller->beginAppearanceTransition(false, false);
            controller->endAppearanceTransition();
            if (covers) {
                host->beginAppearanceTransition(true, false);
                host->endAppearanceTransition();
            }
            host->runAfterTransition();
            return;
        }
        // On success a covering presentation takes the presenter's view out of the window.
        if (covers && host->view_)
            host->view_->removeFromSuperview();
        controller->endAppearanceTransition();
        if (covers)
            host->endAppearanceTransition();
        if (completion)
            completion();
        host->runAfterTransition();
    };
    auto context = std::make_shared<TransitionContext>(window, host, controller, fromView, toView, animated, std::move(finish));

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    // A custom animator is asked for only on animated presentations; it gets the final frame
    // before it starts and ends the transition through the context.
    if (auto delegate = controller->transitioningDelegate(); delegate && animated)
        animator = delegate->animationControllerForPresentedController(controller, host, self());
    if (animator) {
        toView->setFrame(finalFrame);
        context->setAnimator(animator);
        animator->animateTransition(context);
        return;
    }
    // The default animation slides the view up from one window height below: in a 667 point tall
    // window it starts 667 points lower than finalFrame.
    toView->setFrame(animated ? finalFrame.offsetBy(0, window->bounds().height()) : finalFrame);
    window->addSubview(toView);
    if (animated) {
        Animation::run("present", modalTransitionDuration, AnimationOptions::None,
            [&] { toView->setFrame(finalFrame); }, [context](bool) { context->completeTransition(true); });
    } else {
        // Without animation, completion comes on a later main-queue turn, so the host stays busy
        // and another presentation in the same turn is queued.
        platform::MainQueue::main().async([context] { context->completeTransition(true); });
    }
}

// If the outermost container presents, its presented controller is dismissed; if it is itself
// presented, it dismisses itself; otherwise only the completion runs, on a later turn.
void ViewController::dismissViewController(bool animated, Completion completion)
{
    auto host = topOfParentChain();
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<ViewController> target;
    if (host->presented_) {
        presenter = host;
        target = host->presented_;
    } else if (auto p = host->presenting_.lock()) {
        presenter = p;
        target = host;
    } else {
        if (completion)
            platform::MainQueue::main().async(std::move(completion));
        return;
    }
    // The request is queued and then repeated from this controller, so the target is chosen again
    // after the running transition ends.
    if (presenter->transitioning_) {
        presenter->afterTransition_.push_back([keepAlive = self(), animated, completion] {
            keepAlive->dismissViewController(animated, completion);
        });
        return;
    }
    // Whatever the target itself presents goes at once, top first.
    std::vector<std::shared_ptr<ViewController>> above;
    // Collects the presentations stacked on the target; the next loop removes them at once,
    // topmost first, each with unanimated disappear callbacks.
    for (auto c = target->presented_; c; c = c->presented_)
        above.push_back(c);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        auto c = *it;
        auto p = c->presenting_.lock();
        c->beginAppearanceTransition(false, false);
        if (c->view_)
            c->view_->removeFromSuperview();
        c->endAppearanceTransition();
        c->presenting_.reset();
        if (p)
            p->presented_.reset();
    }

    presenter->transitioning_ = true;
    target->beingDismissed_ = true;
    bool covers = coversPresenter(target->presentationStyle_);
    auto fromView = target->view_;
    auto window = fromView ? fromView->window() : nullptr;
    std::shared_ptr<View> toView;
    target->beginAppearanceTransition(false, animated);
    // A covering presentation removed the presenter's view, so it is put back below the departing
    // view and sized to the window before it is revealed.
    if (covers) {
        toView = presenter->view();
        if (window) {
            toView->setHidden(false);
            window->insertSubviewBelow(toView, fromView);
            toView->setFrame(window->bounds());
        }
        presenter->beginAppearanceTransition(true, animated);
    }

    // Without animation the dismissal takes effect at once, so the presenter can
    // present again in the same turn; the completion still runs on a later turn.
    if (!animated && completion)
        completion = [later = std::move(completion)] { platform::MainQueue::main().async(later); };
    // The links drop before the appearance ends, so viewDidAppear and the completion already see
    // the presenter free to present again.
    auto finish = [presenter, target, covers, completion = std::move(completion)](bool) {
        if (target->view_)
            target->view_->removeFromSuperview();
        presenter->presented_.reset();
        target->presenting_.reset();
        presenter->transitioning_ = false;
        target->beingDismissed_ = false;
        if (covers)
            presenter->endAppearanceTransition();
        target->endAppearanceTransition();
        if (completion)
            completion();
        presenter->runAfterTransition();
    };
    auto context = std::make_shared<TransitionContext>(window, target, presenter, fromView, toView, animated, std::move(finish));

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    if (auto delegate = target->transitioningDelegate(); delegate && animated)
        animator = delegate->animationControllerForDismissedController(target);
    if (animator) {
        context->setAnimator(animator);
        animator->animateTransition(context);
        return;
    }
    // The default slides the view down by one window height; animated without a view in a window,
    // the end comes on a later turn; unanimated, it comes at once.
    if (animated && fromView && window) {
        Rect gone = fromView->frame().offsetBy(0, window->bounds().height());
        Animation::run("dismiss", modalTransitionDuration, AnimationOptions::None, [&] { fromView->setFrame(gone); },
            [context](bool) { context->completeTransition(true); });
    } else if (animated) {
        platform::MainQueue::main().async([context] { context->completeTransition(true); });
    } else {
        context->completeTransition(true);
    }
}

// Null, self and an existing child are ignored; a child of another controller is removed from it
// first. Only willMoveToParentViewController is called here.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this)
        return;
    if (child->parentViewController().get() == this)
        return;
    if (child->parentViewController())
        child->removeFromParentViewController();
    child->willMoveToParentViewController(self());
    children_.push_back(child);
    child->parent_ = self();
}

// keepAlive holds the controller, since the parent's list may hold the last strong reference to
// it.
void ViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    auto keepAlive = self();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keepAlive), list.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

void ViewController::willMoveToParentViewController(const std::shared_ptr<ViewController>&) {}
void ViewController::didMoveToParentViewController(const std::shared_ptr<ViewController>&) {}

// Both controllers must already be children of this one. Appearance callbacks run only if this
// controller has appeared, and any positive duration counts as animated.
void ViewController::transitionFromViewController(const std::shared_ptr<ViewController>& from,
    const std::shared_ptr<ViewController>& to, double duration, unsigned options,
    const std::function<void()>& animations, TransitionCompletion completion)
{
    if (!from || !to || from->parentViewController().get() != this || to->parentViewController().get() != this)
        throw platform::Exception("InvalidArgument", "Children view controllers must have a common parent view controller");
    bool visible = appearanceState_ == AppearanceState::Appeared;
    bool animated = duration > 0;
    if (visible) {
        from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    auto fromView = from->view();
    auto toView = to->view();
    // The new view goes just above the old one only when the old view has a superview.
    if (auto superview = fromView->superview())
        superview->insertSubviewAbove(toView, fromView);
    Animation::run("transition", duration, options, [&] {
        if (animations)
            animations();
    }, [from, to, visible, completion = std::move(completion)](bool finished) {
        from->viewIfLoaded()->removeFromSuperview();
        if (visible) {
            from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        if (completion)
            completion(finished);
    });
}

// The nearest ancestor that is a NavigationController; this controller itself is not checked.
std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p))
            return nav;
    }
    return nullptr;
}

// Throws when the scene has no such segue; unwind segues go to unwindToAction.
// shouldPerformSegueWithIdentifier is not consulted here.
void ViewController::performSegueWithIdentifier(const std::string& identifier, const Sender& sender)
{
    const SegueTemplate* t = storyboard_ ? storyboard_->segue(sceneIdentifier_, identifier) : nullptr;
    if (!t)
        throw platform::Exception("InvalidArgument", "Receiver " + className() + " has no segue with identifier '" + identifier + "'");
    if (t->kind == SegueKind::Unwind) {
        unwindToAction(t->unwindAction, sender);
        return;
    }
    auto keepAlive = self();
    // The template is copied before the destination is made, so the segue holds its own template
    // rather than a pointer into the storyboard.
    auto segueTemplate = *t;
    auto destination = storyboard_->instantiateViewControllerWithIdentifier(segueTemplate.destination);
    StoryboardSegue segue(identifier, keepAlive, destination, segueTemplate);
    prepareForSegue(segue, sender);
    segue.perform();
}

void ViewController::prepareForSegue(StoryboardSegue&, const Sender&) {}

bool ViewController::shouldPerformSegueWithIdentifier(const std::string&, const Sender&)
{
    return true;
}

void ViewController::addUnwindAction(const std::string& action, UnwindAction handler)
{
    unwindActions_[action] = std::move(handler);
}

// The base accepts an action exactly when a handler was registered under that name.
bool ViewController::canPerformUnwindSegueAction(const std::string& action, ViewController&, const Sender&)
{
    return unwindActions_.count(action) > 0;
}

// Looks up through parents, then presenters, and picks the first ancestor that accepts the action;
// the source itself is never a target.
bool ViewController::unwindToAction(const std::string& action, const Sender& sender)
{
    auto source = self();
    std::shared_ptr<ViewController> target;
    for (auto c = source; c && !target;) {
        auto next = c->parentViewController();
        if (!next)
            next = c->presenting_.lock();
        if (next && next->canPerformUnwindSegueAction(action, *source, sender))
            target = next;
        c = next;
    }
    if (!target) {
        warn("no destination takes the unwind action " + action);
        return false;
    }
    SegueTemplate t;
    t.kind = SegueKind::Unwind;
    t.unwindAction = action;
    StoryboardSegue segue(action, source, target, t);
    // prepareForSegue runs on the source before the target's handler, then the navigation stack
    // pops back to the target and anything it presents is dismissed, both animated.
    prepareForSegue(segue, sender);
    if (auto it = target->unwindActions_.find(action); it != target->unwindActions_.end() && it->second)
        it->second(segue);
    if (auto nav = target->navigationController()) {
        const auto& stack = nav->viewControllers();
        if (std::find(stack.begin(), stack.end(), target) != stack.end())
            nav->popToViewController(target, true);
    }
    if (target->presentedViewController())
        target->dismissViewController(true);
    return true;
}

// Must be set before the view loads for loadView and the embed segues to use the scene.
void ViewController::setStoryboardScene(std::shared_ptr<Storyboard> storyboard, std::string sceneIdentifier)
{
    storyboard_ = std::move(storyboard);
    sceneIdentifier_ = std::move(sceneIdentifier);
}

}  // namespace ui
