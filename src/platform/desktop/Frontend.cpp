/*
 * Turns input, whether it comes from the window or from automation, into actions on the
 * application's key window, which is looked up again on each call. Pointer gestures go straight to
 * the window. Keys pass through keyResponder, which drops a first responder that lies behind the
 * front view of the keyboard focus. A key is offered, in order, to the focus ring, the caret, the
 * scroll view last found under the pointer (held weakly in focusedScroll_), and finally to focus
 * movement. Handed-in files are copied into the inbox before the application sees them, and a
 * failed copy is reported by an alert on the front-most presented controller.
 */
#include "platform/desktop/Frontend.h"

#include "platform/base/FileManager.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/desktop/Inbox.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/SystemPanels.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/CannotOpenAlert.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ReusableCell.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cerrno>

namespace desktop {

namespace {

// Null unless the window's top view controller is an alert; zoomAt uses it to refuse zooming, and
// pressKey uses it to send Return and Escape to the alert.
std::shared_ptr<ui::AlertController> frontAlert(const ui::Window& window)
{
    return std::dynamic_pointer_cast<ui::AlertController>(window.topViewController());
}

// The view controllers on screen, a container before what it contains (its
// drawer lies over its panels) and the last added child first, until one
// closes something.
bool escapeFrom(ui::ViewController& controller)
{
    // A controller whose view is not loaded, not in a window, or hidden cannot be on screen, so
    // neither it nor any of its children is asked.
    if (!controller.isViewLoaded() || !controller.view()->window() || controller.view()->isHidden())
        return false;
    if (controller.accessibilityPerformEscape())
        return true;
    const auto& children = controller.childViewControllers();
    // The loop stops at the first child that handles Escape, so one press closes at most one
    // thing.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (escapeFrom(**child))
            return true;
    }
    return false;
}

// Ctrl with Home or End goes to the start or end of the whole text.
ui::CaretMovement caretMovement(Key key, KeyModifiers modifiers)
{
    // Every key not listed falls to the default branch; pressKey calls this only with arrows,
    // Home, End and the page keys, so the default stands for End.
    switch (key) {
    case Key::Left: return ui::CaretMovement::Left;
    case Key::Right: return ui::CaretMovement::Right;
    case Key::Up: return ui::CaretMovement::Up;
    case Key::Down: return ui::CaretMovement::Down;
    case Key::PageUp: return ui::CaretMovement::PageUp;
    case Key::PageDown: return ui::CaretMovement::PageDown;
    case Key::Home: return modifiers.control ? ui::CaretMovement::DocumentStart : ui::CaretMovement::LineStart;
    default: return modifiers.control ? ui::CaretMovement::DocumentEnd : ui::CaretMovement::LineEnd;
    }
}

// Only the four arrows move the focus ring; Home, End and the page keys get nothing, so pressKey
// passes them on to the caret or to scrolling.
std::optional<ui::FocusMove> focusMove(Key key)
{
    switch (key) {
    case Key::Left: return ui::FocusMove::Left;
    case Key::Right: return ui::FocusMove::Right;
    case Key::Up: return ui::FocusMove::Up;
    case Key::Down: return ui::FocusMove::Down;
    default: return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<ui::Window> Frontend::window() const
{
    return ui::Application::shared().keyWindow();
}

bool Frontend::tapAt(ui::Point point)
{
    auto w = window();
    if (!w)
        return false;
    // The focus is drawn for the keyboard's user; a click puts it away.
    w->keyboardFocus().clear();
    return w->tapAt(point);
}

bool Frontend::dragAt(ui::Point from, ui::Point to)
{
    auto w = window();
    return w && w->dragAt(from, to);
}

bool Frontend::doubleTapAt(ui::Point point)
{
    auto w = window();
    return w && w->doubleTapAt(point);
}

bool Frontend::tripleTapAt(ui::Point point)
{
    auto w = window();
    return w && w->tripleTapAt(point);
}

bool Frontend::swipeAt(ui::Point point, bool left)
{
    auto w = window();
    return w && w->swipeAt(point, left ? ui::SwipeDirection::Left : ui::SwipeDirection::Right);
}

bool Frontend::scrollAt(ui::Point point, double dx, double dy)
{
    auto w = window();
    if (!w)
        return false;
    // Scrolling with the wheel also makes this scroll view the target of later scrolling keys,
    // even when the scroll itself moves nothing.
    focusScrollAt(point);
    return w->scrollAt(point, dx, dy);
}

void Frontend::focusScrollAt(ui::Point point)
{
    auto w = window();
    // When no view is found for the vertical axis at the point, the scroll view remembered before
    // is kept.
    if (auto scroll = w ? w->scrollViewAt(point, ui::ScrollAxis::Vertical) : nullptr)
        focusedScroll_ = scroll;
}

bool Frontend::zoomAt(ui::Point point, ui::ZoomChange change)
{
    auto w = window();
    // Zooming is refused while an alert is in front, so the screen behind it never changes scale.
    if (!w || frontAlert(*w))
        return false;
    // Walks from the hit view up through its superviews; the first view controller that accepts
    // the zoom takes it, and the walk ends there.
    for (auto v = w->hitTest(point); v; v = v->superview()) {
        if (auto controller = v->viewController(); controller && controller->zoom(change, point))
            return true;
    }
    return false;
}

bool Frontend::scrollForKey(Key key)
{
    auto scroll = focusedScroll_.lock();
    auto w = window();
    // The remembered view is ignored once it is gone, has moved to another window, or has
    // scrolling turned off.
    if (!scroll || !w || scroll->window() != w || !scroll->isScrollEnabled())
        return false;
    // It must also lie inside the front view of the keyboard focus, so a scroll view behind an
    // alert or panel does not move.
    if (auto front = w->keyboardFocus().frontView(); front && !scroll->isDescendantOfView(*front))
        return false;
    // A strip that moves only sideways pages sideways.
    bool sideways = scroll->canScrollHorizontally() && !scroll->canScrollVertically();
    const double line = 40;
    // A page is the visible length less one line, which keeps one line of overlap on screen, but
    // never less than one line: a view 300 points tall pages by 260, and one 60 points tall pages
    // by 40.
    double page = std::max(line, (sideways ? scroll->bounds().width() : scroll->bounds().height()) - line);
    auto offset = scroll->contentOffset();
    auto first = scroll->minimumContentOffset();
    auto last = scroll->maximumContentOffset();
    auto along = [sideways](double step) { return sideways ? ui::Point { step, 0 } : ui::Point { 0, step }; };
    ui::Point step;
    switch (key) {
    case Key::Up: step = along(-line); break;
    case Key::Down: step = along(line); break;
    // Left and Right always step sideways, even in a view that scrolls only vertically.
    case Key::Left: step = { -line, 0 }; break;
    case Key::Right: step = { line, 0 }; break;
    case Key::PageUp: step = along(-page); break;
    case Key::PageDown: step = along(page); break;
    case Key::Home:
        // Home and End jump to the first or last offset along the paging axis and keep the other
        // coordinate as it is.
        scroll->setContentOffset(sideways ? ui::Point { first.x, offset.y } : ui::Point { offset.x, first.y });
        return true;
    case Key::End:
        scroll->setContentOffset(sideways ? ui::Point { last.x, offset.y } : ui::Point { offset.x, last.y });
        return true;
    default: return false;
    }
    scroll->scrollBy(step.x, step.y);
    return true;
}

bool Frontend::pull(const std::shared_ptr<ui::View>& view)
{
    // Only the nearest enclosing scroll view counts: if it has no enabled refresh control, the
    // search ends with false and no outer scroll view is tried.
    for (auto v = view; v; v = v->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v)) {
            auto refresh = scroll->refreshControl();
            if (!refresh || !refresh->isEnabled())
                return false;
            refresh->pullToRefresh();
            return true;
        }
    }
    return false;
}

std::shared_ptr<ui::Responder> Frontend::keyResponder() const
{
    auto responder = ui::Responder::currentFirstResponder();
    auto w = window();
    // Without a window there is no front view to check, so the responder is returned unfiltered,
    // even when it is null.
    if (!responder || !w)
        return responder;
    // Keys go to the front-most screen only: whatever sits behind an alert,
    // a sheet or a panel hears nothing of them.
    auto front = w->keyboardFocus().frontView();
    auto view = std::dynamic_pointer_cast<ui::View>(responder);
    // A responder that is a view controller is judged by its loaded view; one whose view is not
    // loaded has no view, so it is dropped whenever a front view exists.
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(responder))
        view = controller->viewIfLoaded();
    if (front && (!view || !view->isDescendantOfView(*front)))
        return nullptr;
    return responder;
}

std::shared_ptr<ui::Responder> Frontend::textInput() const
{
    auto responder = keyResponder();
    // Null when the key responder cannot insert text, so callers read null as "keys are not
    // typing".
    return responder && responder->canInsertText() ? responder : nullptr;
}

bool Frontend::typeText(const std::string& text)
{
    auto input = textInput();
    if (!input)
        return false;
    input->insertText(text);
    return true;
}

bool Frontend::performEditAction(ui::EditAction action)
{
    auto responder = keyResponder();
    // An action the responder refuses is never performed, and the call reports false.
    if (!responder || !responder->canPerformEditAction(action))
        return false;
    responder->performEditAction(action);
    return true;
}

bool Frontend::pressKey(Key key, KeyModifiers modifiers)
{
    auto w = window();
    if (!w)
        return false;
    auto input = textInput();
    auto alert = frontAlert(*w);
    auto& focus = w->keyboardFocus();
    // A focused button, row or cell (one drawn with the focus ring).
    bool focused = focus.focusRing().has_value();
    switch (key) {
    case Key::Backspace:
    case Key::Delete:
        // Deleting applies only to text, so without a text input the key stays unhandled.
        if (!input)
            return false;
        if (key == Key::Backspace)
            input->deleteBackward();
        else
            input->deleteForward();
        return true;
    case Key::Return:
        // Return activates a focused item first, then the alert's default action, then the text
        // input's own Return, in that order.
        if (focused)
            return focus.activate();
        if (alert) {
            if (auto action = alert->defaultAction())
                return alert->chooseAction(action);
        }
        if (input) {
            input->returnKey();
            return true;
        }
        return false;
    case Key::Space:
        // Typed where text goes; otherwise it acts on the focus.
        return !input && focused && focus.activate();
    case Key::Escape:
        // Escape closes the front-most thing first: a system panel, then the alert, then the focus
        // ring, then whatever a view controller on screen closes.
        if (SystemPanels::shared().cancelFront())
            return true;
        if (alert)
            return alert->chooseAction(alert->escapeAction());
        // Clearing the ring counts as handling only when a first responder is there to take the
        // keys back; otherwise Escape goes on to the view controllers.
        if (focused && ui::Responder::currentFirstResponder()) {
            // Back to what takes the typing (the document), away from its buttons.
            focus.clear();
            return true;
        }
        return w->topViewController() && escapeFrom(*w->topViewController());
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
    case Key::PageUp:
    case Key::PageDown: {
        auto direction = focusMove(key);
        // With a ring drawn, arrows move it; Home, End and the page keys have no direction and
        // fall through to the caret.
        if (focused && direction)
            return focus.move(*direction);
        auto responder = keyResponder();
        if (responder && responder->moveCaret(caretMovement(key, modifiers), modifiers.shift))
            return true;
        // A text input that could not move its caret leaves the key unhandled, so nothing behind
        // it scrolls or takes focus.
        if (input)
            return false;
        // Arrows in a list move from row to row; elsewhere the keys scroll
        // what the mouse last pointed at, or find the first thing to focus.
        auto scroll = focusedScroll_.lock();
        // In a remembered table or collection view, arrows skip scrolling and go on to focus a
        // row, while the page keys, Home and End still scroll it.
        bool list = std::dynamic_pointer_cast<ui::TableView>(scroll) || std::dynamic_pointer_cast<ui::CollectionView>(scroll);
        if (!(list && direction) && scrollForKey(key))
            return true;
        if (!direction)
            return false;
        // The list the mouse last used, else the first list on the screen,
        // takes the focus on its first row shown; else the first stop does.
        auto reachable = focus.reachableViews();
        // Two passes: the first takes any view inside the remembered list other than the list
        // itself, and the second takes any reusable cell; within each pass the first view in
        // reachableViews order that accepts focus wins.
        for (bool anyList : { false, true }) {
            for (const auto& view : reachable) {
                bool row = std::dynamic_pointer_cast<ui::ReusableCell>(view) != nullptr;
                bool wanted = anyList ? row : list && view->isDescendantOfView(*scroll) && view.get() != scroll.get();
                if (wanted && focus.focus(view))
                    return true;
            }
        }
        // When nothing took the focus, the ring moves from wherever it is in the arrow's
        // direction.
        return focus.move(*direction);
    }
    case Key::Tab:
        // Ctrl+Tab leaves a text that takes Tab itself (a document).
        if (input && !focused && !modifiers.control && input->tabKey())
            return true;
        return focus.move(modifiers.shift ? ui::FocusMove::Previous : ui::FocusMove::Next);
    }
    return false;
}

bool Frontend::press(const KeyPress& press)
{
    // An edit action or a zoom in the press comes before its key, and the key is then ignored.
    if (press.editAction)
        return performEditAction(*press.editAction);
    if (press.zoom) {
        auto responder = keyResponder();
        // A keyboard zoom passes no point to zoom about.
        return responder && responder->zoom(*press.zoom, std::nullopt);
    }
    return press.key && pressKey(*press.key, press.modifiers);
}

void Frontend::tellCannotOpen(const std::string& path, const platform::Error& failure)
{
    auto w = window();
    auto front = w ? w->rootViewController() : nullptr;
    if (!front)
        return;
    // Climbs the chain of presented controllers to the front-most one, stopping below any that is
    // being dismissed, so the alert is never presented on a controller that is going away.
    while (auto presented = front->presentedViewController()) {
        if (presented->isBeingDismissed())
            break;
        front = presented;
    }
    front->presentViewController(ui::cannotOpenAlert(path, failure), true);
}

std::optional<std::string> Frontend::handIn(const std::string& path, bool* handled)
{
    // The failure starts as EIO, so the alert still has a reason if copyIn fails without filling
    // one in.
    platform::Error failure = platform::Error::posix(EIO);
    auto copy = Inbox::copyIn(path, &failure);
    if (!copy) {
        tellCannotOpen(path, failure);
        return std::nullopt;
    }
    // The application sees only the inbox copy. The copy's path is returned even when the
    // application declines it; its answer comes back through handled.
    bool result = ui::Application::shared().handleOpenUrl(platform::Url::fileURLWithPath(*copy));
    if (handled)
        *handled = result;
    return copy;
}

bool Frontend::openIncomingUrl(const std::string& text)
{
    auto url = platform::Url::parse(text);
    if (!url)
        return false;
    // A file comes in as every handed-in file does, by a copy in the inbox; a
    // file on another computer is not one this program can read.
    if (url->isFileURL()) {
        // A file URL that names a host is refused at once, without an alert.
        if (!url->host().empty())
            return false;
        bool handled = false;
        // Success needs both a copy and the application's acceptance of it.
        return handIn(url->path(), &handled) && handled;
    }
    return ui::Application::shared().handleOpenUrl(*url);
}

void Frontend::background()
{
    ui::Application::shared().enterBackground();
}

void Frontend::foreground()
{
    ui::Application::shared().enterForeground();
}

void Frontend::resize(ui::Size size)
{
    // The application's screen size is set before the window is resized, and the handler runs last
    // with the same size.
    ui::Application::shared().setScreenSize(size);
    if (auto w = window())
        w->setSize(size);
    if (resizeHandler_)
        resizeHandler_(size);
}

bool Frontend::screenshot(const std::string& path, double scale)
{
    auto w = window();
    if (!w)
        return false;
    SystemPanels::shared().sync();
    auto png = Renderer::render(*w, scale).pngData();
    // False when the render yields no PNG data or the file cannot be created at path.
    return png && platform::FileManager::defaultManager().createFileAtPath(path, *png);
}

void Frontend::layoutIfNeeded()
{
    if (auto w = window())
        w->layoutIfNeeded();
}

bool Frontend::isIdle()
{
    // Idle needs both nothing ready on the main queue and no animation running.
    return platform::MainQueue::main().isIdle() && ui::Animation::running().empty();
}

}  // namespace desktop
