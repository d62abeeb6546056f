#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {
class AlertController;
class Button;
class View;
class ViewController;
class Window;
}  // namespace ui

namespace orvanta::test {

// Drives the view toolkit the way a user and the front-end would: one
// application with one key window, taps on views, alert choices, and finding
// views by their accessibility identifier. Making one resets the application
// and the animation log; the destructor resets the application again.
class UiTestSupport {
public:
    explicit UiTestSupport(ui::Size windowSize = {1024, 768});
    ~UiTestSupport();
    UiTestSupport(const UiTestSupport&) = delete;
    UiTestSupport& operator=(const UiTestSupport&) = delete;

    const std::shared_ptr<ui::Window>& window() const { return window_; }
    // Makes the controller the window's root and the window key and visible.
    void show(const std::shared_ptr<ui::ViewController>& root);

    // Runs the main queue until nothing is ready, then lays the window out.
    void runUntilIdle();
    // Moves the manual clock on, running what comes due, then lays out.
    void advance(double seconds);

    // Taps the middle of the view through the window; false when nothing took it.
    bool tap(const std::shared_ptr<ui::View>& view);
    // The alert presented last in the window's presentation chain, if any.
    std::shared_ptr<ui::AlertController> presentedAlert() const;
    // Taps the alert's action with that title, then lets the dismissal finish
    // so that its handler has run. False when no alert or no such action.
    bool chooseAlertAction(const std::string& title);

    // Depth first, presented controllers' views included (they are the window's
    // subviews).
    std::shared_ptr<ui::View> findView(const std::string& accessibilityIdentifier) const;
    // By accessibility label, or button title.
    std::shared_ptr<ui::View> findViewByLabel(const std::string& label) const;

private:
    std::shared_ptr<ui::Window> window_;
};

}  // namespace orvanta::test
