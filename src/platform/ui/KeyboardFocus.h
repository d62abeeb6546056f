#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class ScrollView;
class View;
class Window;

enum class FocusMove { Next, Previous, Up, Down, Left, Right };

// The keyboard's focus in one window: the view that Return and Space act on as
// a click would, moved by Tab (Next, Previous) and the arrows. Only what a
// click could reach takes it: a shown, enabled control, a list's cell or a
// view that takes taps, on the front-most screen (the window's last shown
// subview: an alert, a sheet, a panel, else the root screen) and not covered
// there. A text input takes it by becoming the first responder.
//
// Tab goes in reading order: rows from the top, each from the left.
// A list (a table or a collection) is one stop for Tab; the arrows move
// between its cells, scrolling the list to bring the next one in. A cell is
// kept by its list and place, since a list hands its cells to other rows as it
// scrolls.
class KeyboardFocus {
public:
    explicit KeyboardFocus(Window& window) : window_(window) {}

    // The focused view while it can still be reached; null otherwise.
    std::shared_ptr<View> focusedView();
    // Where the focus is drawn, in window coordinates: the focused view's
    // visible part. Nothing when no view has the focus (a text input's caret
    // shows its own).
    std::optional<Rect> focusRing();
    // Gives the focus to a view that can take it; false otherwise.
    bool focus(const std::shared_ptr<View>& view);
    void clear();

    // False when nothing could take the focus that way.
    bool move(FocusMove move);
    // A click at the focused view's middle; false when nothing is focused.
    bool activate();

    // What keys go to: the window's last shown subview.
    std::shared_ptr<View> frontView() const;
    // Every view of the front-most screen that can take the focus, in the
    // order of the view tree.
    std::vector<std::shared_ptr<View>> reachableViews() const;

private:
    bool isReachable(const View& view) const;
    std::shared_ptr<View> current();
    void remember(const std::shared_ptr<View>& view);
    bool moveInList(const std::shared_ptr<View>& cell, FocusMove move);
    bool moveAcross(const std::shared_ptr<View>& from, FocusMove move);
    bool moveInOrder(const std::shared_ptr<View>& from, bool forward);

    struct Place {
        std::weak_ptr<View> focused;
        std::weak_ptr<ScrollView> list;
        std::optional<IndexPath> place;
        // The screen it was on, to come back to when that screen is in front again.
        std::weak_ptr<View> front;
    };
    std::shared_ptr<View> resolve(const Place& place) const;

    Window& window_;
    Place now_;
    // Where the focus was on the screens behind the front one.
    std::vector<Place> behind_;
};

}  // namespace ui
