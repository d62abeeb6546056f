/*
 * Hosts a root controller's view and turns simulated input into view actions. The root's view goes
 * in only once the window is visible, inside appearance callbacks, and trait changes from resizing
 * reach both the window and the root. Each input method lays out, hit-tests the point, then walks
 * from the hit view up through its superviews to the first view that takes the input.
 */
#include "platform/ui/Window.h"

#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <cmath>

namespace ui {

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

std::shared_ptr<Window> Window::window() const
{
    // A window is its own window; the casts drop the const that shared_from_this carries in a
    // const method.
    return std::static_pointer_cast<Window>(std::const_pointer_cast<Responder>(shared_from_this()));
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller)
{
    if (controller == root_)
        return;
    auto old = root_;
    root_ = controller;
    // The old root gets disappearance callbacks only when its view sits in this window; an
    // unloaded view, or one moved elsewhere, is left alone.
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview().get() == this) {
        old->beginAppearanceTransition(false, false);
        old->viewIfLoaded()->removeFromSuperview();
        old->endAppearanceTransition();
    }
    if (visible_)
        installRoot();
}

void Window::installRoot()
{
    if (!root_)
        return;
    auto rootView = root_->view();
    if (rootView->superview().get() == this)
        return;
    rootView->setFrame(bounds());
    rootView->setAutoresizingMask(Autoresizing::FlexibleSize);
    // Bracketing the insertion, the will-callback runs before the view enters the window and the
    // did-callback runs after.
    root_->beginAppearanceTransition(true, false);
    insertSubviewAtIndex(rootView, 0);
    root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    visible_ = true;
    setHidden(false);
    installRoot();
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow().get() == this;
}

void Window::setSize(Size size)
{
    // Only a resize that changes the trait collection is reported, first to the window and then to
    // the root, each given the traits from before.
    auto before = traitCollection();
    setFrame(Rect(frame().origin, size));
    auto after = traitCollection();
    if (before == after)
        return;
    notifyTraitChange(before);
    if (root_)
        root_->notifyTraitChange(before);
}

std::shared_ptr<ViewController> Window::topViewController() const
{
    auto top = root_;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void Window::setTapOutsideHandler(const std::shared_ptr<View>& view, std::function<void()> handler)
{
    tapOutsideView_ = view;
    tapOutsideHandler_ = std::move(handler);
}

bool Window::tapAt(Point point)
{
    layoutIfNeeded();
    // The tap-outside handler is one-shot: a tap off the watched view, or any tap once that view
    // is gone, clears it, but the handler runs only while the view still exists. Either way the
    // tap then goes on to normal handling below.
    if (tapOutsideHandler_) {
        auto watched = tapOutsideView_.lock();
        auto hit = hitTest(point);
        if (!watched || !hit || !hit->isDescendantOfView(*watched)) {
            auto handler = std::exchange(tapOutsideHandler_, nullptr);
            tapOutsideView_.reset();
            if (watched)
                handler();
            layoutIfNeeded();
        }
    }
    // At each level an enabled tap recognizer comes before the view's own handleTap, which gets
    // the point in its own coordinates; the first taker ends the walk.
    for (auto v = hitTest(point); v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (std::dynamic_pointer_cast<TapGestureRecognizer>(r) && r->isEnabled()) {
                r->recognize(point);
                return true;
            }
        }
        if (v->handleTap(v->convertPointFromView(point, nullptr)))
            return true;
    }
    return false;
}

bool Window::selectsByDraggingAt(Point point)
{
    layoutIfNeeded();
    for (auto v = hitTest(point); v; v = v->superview()) {
        if (v->selectsByDragging())
            return true;
    }
    return false;
}

bool Window::dragAt(Point from, Point to)
{
    layoutIfNeeded();
    for (auto v = hitTest(from); v; v = v->superview()) {
        // Only the innermost view that selects by dragging is asked; its answer, even false, is
        // the result.
        if (v->selectsByDragging())
            return v->handleDrag(v->convertPointFromView(from, nullptr), v->convertPointFromView(to, nullptr));
    }
    return false;
}

bool Window::doubleTapAt(Point point)
{
    layoutIfNeeded();
    for (auto v = hitTest(point); v; v = v->superview()) {
        if (v->handleDoubleTap(v->convertPointFromView(point, nullptr)))
            return true;
    }
    // No view took the double tap, so it falls back to a single tap at the same point.
    return tapAt(point);
}

bool Window::tripleTapAt(Point point)
{
    layoutIfNeeded();
    for (auto v = hitTest(point); v; v = v->superview()) {
        if (v->handleTripleTap(v->convertPointFromView(point, nullptr)))
            return true;
    }
    return tapAt(point);
}

bool Window::swipeAt(Point point, unsigned swipeDirection)
{
    layoutIfNeeded();
    for (auto v = hitTest(point); v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            auto swipe = std::dynamic_pointer_cast<SwipeGestureRecognizer>(r);
            // Directions are bit masks: a recognizer matches when it shares any bit with the
            // swipe.
            if (swipe && swipe->isEnabled() && (swipe->direction() & swipeDirection)) {
                swipe->recognize(point);
                return true;
            }
        }
    }
    return false;
}

bool Window::scrollAt(Point point, double dx, double dy)
{
    // The larger magnitude picks the axis; a tie, e.g. dx=5 and dy=-5, goes vertical.
    auto axis = std::abs(dx) > std::abs(dy) ? ScrollAxis::Horizontal : ScrollAxis::Vertical;
    auto scroll = scrollViewAt(point, axis);
    if (!scroll)
        return false;
    // A plain wheel has no sideways axis: a view that moves only sideways takes
    // its upright steps as sideways ones.
    if (axis == ScrollAxis::Vertical && scroll->canScrollHorizontally() && !scroll->canScrollVertically())
        scroll->scrollBy(dy, 0);
    else
        scroll->scrollBy(dx, dy);
    return true;
}

std::shared_ptr<ScrollView> Window::scrollViewAt(Point point, ScrollAxis axis)
{
    layoutIfNeeded();
    // Prefers the innermost enabled scroll view that can move along the axis, else the innermost
    // enabled one, so nested scroll views pass the gesture outward when the inner one cannot move
    // that way.
    std::shared_ptr<ScrollView> innermost;
    for (auto v = hitTest(point); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled())
            continue;
        if (axis == ScrollAxis::Horizontal ? scroll->canScrollHorizontally() : scroll->canScrollVertically())
            return scroll;
        if (!innermost)
            innermost = scroll;
    }
    return innermost;
}

bool Window::sidewaysDragIsSwipe(Point point)
{
    layoutIfNeeded();
    // Walking outward, an enabled left or right swipe recognizer claims the drag unless a
    // horizontally scrollable view is reached first; with neither, the drag counts as a swipe.
    for (auto v = hitTest(point); v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            auto swipe = std::dynamic_pointer_cast<SwipeGestureRecognizer>(r);
            if (swipe && swipe->isEnabled() && (swipe->direction() & (SwipeDirection::Left | SwipeDirection::Right)))
                return true;
        }
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (scroll && scroll->isScrollEnabled() && scroll->canScrollHorizontally())
            return false;
    }
    return true;
}

}  // namespace ui
