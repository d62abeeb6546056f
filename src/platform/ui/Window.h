#pragma once

#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace ui {

// Which way a scroll or a drag goes.
enum class ScrollAxis { Horizontal, Vertical };

class ScrollView;
class ViewController;

// The top of a view tree. Its root view controller's view fills it; the views
// of presented controllers are its later subviews. Sizes change through
// setSize, which tells every controller and view when the size classes change.
//
// The input calls take points in window coordinates, find the view under the
// point and walk up from it to the first taker, as touches do.
class Window : public View {
public:
    explicit Window(const Rect& frame);
    ~Window() override;

    std::string className() const override { return "Window"; }
    std::shared_ptr<Window> window() const override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    void setSize(Size size);

    // The last controller in the root's chain of presented controllers.
    std::shared_ptr<ViewController> topViewController() const;

    // A tap: the first tap recogniser, or else the first view that handles the
    // tap (a control, a cell), from the view under the point upwards.
    bool tapAt(Point point);
    // One view at a time hears of the next tap that lands outside it (an open
    // row strip closes on it); the tap then goes on as usual. The handler runs
    // once; a view that has gone away hears nothing.
    void setTapOutsideHandler(const std::shared_ptr<View>& view, std::function<void()> handler);
    // A swipe: the first swipe recogniser that takes the direction.
    bool swipeAt(Point point, unsigned swipeDirection);
    // A drag that selects: the first view from the start point upwards that
    // selects by dragging takes it. selectsByDraggingAt tells whether one is there.
    bool dragAt(Point from, Point to);
    // The second tap of a double tap: the first view from the point upwards
    // that handles it, else an ordinary tap.
    bool doubleTapAt(Point point);
    // The third tap of a triple tap: as doubleTapAt, with handleTripleTap.
    bool tripleTapAt(Point point);
    bool selectsByDraggingAt(Point point);
    // A scroll: the first scroll view from the point upwards moves its content.
    // A wheel or automation scroll: moves the scroll view scrollViewAt() picks
    // for the larger of the two steps.
    bool scrollAt(Point point, double dx, double dy);
    // The innermost enabled scroll view under the point that moves along the
    // axis, else the innermost enabled one; nothing when there is none.
    std::shared_ptr<ScrollView> scrollViewAt(Point point, ScrollAxis axis);
    // Whether a sideways drag from the point is a swipe: a view that takes a
    // left or right swipe lies under it, nearer than any scroll view that moves
    // sideways (a browser row inside its table), or nothing scrolls sideways.
    bool sidewaysDragIsSwipe(Point point);

    // The view that Return and Space act on, moved by Tab and the arrows.
    KeyboardFocus& keyboardFocus() { return focus_; }

private:
    void installRoot();

    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
    std::weak_ptr<View> tapOutsideView_;
    std::function<void()> tapOutsideHandler_;
    KeyboardFocus focus_ { *this };
};

}  // namespace ui
