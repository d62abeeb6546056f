#pragma once

#include "platform/base/Error.h"
#include "platform/desktop/KeyPress.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ScrollView;
class View;
class Window;
}  // namespace ui

namespace desktop {

// What a person does to the application, whatever the input came through (the
// window's mouse and keyboard, or automation): each call acts on the key
// window's view tree through the toolkit. Points are in window coordinates.
class Frontend {
public:
    using ResizeHandler = std::function<void(ui::Size)>;

    std::shared_ptr<ui::Window> window() const;

    bool tapAt(ui::Point point);
    bool swipeAt(ui::Point point, bool left);
    // A press dragged from one point to another on a view that selects by dragging.
    bool dragAt(ui::Point from, ui::Point to);
    // The second click of a double click (see ui::Window::doubleTapAt).
    bool doubleTapAt(ui::Point point);
    // The third click of a triple click (see ui::Window::tripleTapAt).
    bool tripleTapAt(ui::Point point);
    // Scrolls the scroll view there (see ui::Window::scrollAt) and gives it the
    // keyboard's scrolling keys.
    bool scrollAt(ui::Point point, double dx, double dy);
    // The scroll view under a press or the wheel takes the scrolling keys
    // (arrows, Page Up and Down, Home and End) that no text field takes.
    void focusScrollAt(ui::Point point);
    // Ctrl with the wheel: the screen under the point zooms about it.
    bool zoomAt(ui::Point point, ui::ZoomChange change);
    // The pull-to-refresh of the scroll view at (or holding) the view.
    bool pull(const std::shared_ptr<ui::View>& view);

    // To the first responder; false when nothing takes typing.
    bool typeText(const std::string& text);
    // False when nothing took the key. Return answers an alert in front with
    // its default action; Escape cancels a system panel, then an alert (its
    // cancel action, or its only one), then whatever the view controllers on
    // screen have open.
    bool pressKey(Key key, KeyModifiers modifiers = {});
    // Copy, cut, paste or select all at the first responder; false when it cannot.
    bool performEditAction(ui::EditAction action);
    bool press(const KeyPress& press);

    // Lays out what changed in the key window, as a platform's run loop does
    // once per turn before drawing, so that work started by layout (such as
    // rendering the pages that came into view) begins without a drawing.
    void layoutIfNeeded();

    // A file handed in: copied into Documents/Inbox, then the copy is passed to
    // the delegate's openURL. The copy's path, or nothing when the file cannot
    // be copied, which an alert tells the user with the reason.
    std::optional<std::string> handIn(const std::string& path, bool* handled = nullptr);
    // A URL given to the application: a file URL is handed in as above; any
    // other goes to the delegate as it is. The delegate's answer.
    bool openIncomingUrl(const std::string& url);

    void background();
    void foreground();
    void resize(ui::Size size);
    // Called after the application window changed size, for the display.
    void setResizeHandler(ResizeHandler handler) { resizeHandler_ = std::move(handler); }
    bool screenshot(const std::string& path, double scale = 1.0);

    // Waiting for the application: nothing ready on the main queue, no
    // animation running, no work outside the main thread.
    static bool isIdle();

private:
    // The first responder, unless an alert in front of it takes the keys.
    std::shared_ptr<ui::Responder> keyResponder() const;
    // The key responder when it takes typing.
    std::shared_ptr<ui::Responder> textInput() const;

    // The focused scroll view's answer to a scrolling key.
    bool scrollForKey(Key key);
    // An alert over whatever is in front: the handed-in file cannot be opened, and why.
    void tellCannotOpen(const std::string& path, const platform::Error& failure);

    ResizeHandler resizeHandler_;
    std::weak_ptr<ui::ScrollView> focusedScroll_;
};

}  // namespace desktop
