#pragma once

#include "platform/ui/View.h"

namespace ui {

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
    // A swipe: the first swipe recogniser that takes the direction.
    bool swipeAt(Point point, unsigned swipeDirection);
    // A scroll: the first scroll view from the point upwards moves its content.
    bool scrollAt(Point point, double dx, double dy);

private:
    void installRoot();

    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
};

}  // namespace ui
