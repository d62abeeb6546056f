/*
 * Finds, moves and activates the keyboard focus of one window by inspecting the view tree, not
 * input events. A view qualifies when it lies under the front-most visible subview, takes focus,
 * keeps a visible part after its ancestors clip it, and wins the hit test at that part's centre.
 * The focus is stored as a Place in now_, with a list cell kept by list and index path. Places on
 * screens that went behind are kept in behind_ and restored when their screen is in front again.
 * Moves choose a target by reading order, by the nearest rectangle in an arrow's direction, or by
 * neighbouring index path in a list.
 */
#include "platform/ui/KeyboardFocus.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace ui {

namespace {

// Alpha at or below 0.01 counts as unseen, like hidden. Ancestors are not checked here;
// visibleRect does that.
bool isSeen(const View& view)
{
    return !view.isHidden() && view.alpha() > 0.01;
}

bool clips(const View& view)
{
    // Scroll views and windows always clip, so a cell scrolled out of its list's bounds has no
    // visible part.
    return view.clipsToBounds() || view.layer().masksToBounds() || dynamic_cast<const ScrollView*>(&view)
        || dynamic_cast<const Window*>(&view);
}

Rect frameInWindow(const View& view)
{
    auto super = view.superview();
    // A view with no superview is taken to be in window coordinates already.
    return super ? super->convertRectToView(view.frame(), nullptr) : view.frame();
}

std::optional<Rect> intersection(const Rect& a, const Rect& b)
{
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Touching or disjoint rectangles give nothing. Example: (0,0,10,10) and (10,0,5,5) give x0 =
    // x1 = 10.
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The part of the view left by the views that clip it, in window coordinates.
std::optional<Rect> visibleRect(const View& view)
{
    if (!isSeen(view))
        return std::nullopt;
    std::optional<Rect> visible = frameInWindow(view);
    // Any hidden or faded ancestor hides the view, and each clipping one shrinks the rect. The
    // loop ends early once nothing is left.
    for (auto up = view.superview(); up && visible; up = up->superview()) {
        if (!isSeen(*up))
            return std::nullopt;
        if (clips(*up))
            visible = intersection(*visible, frameInWindow(*up));
    }
    return visible;
}

bool isTextInput(const View& view)
{
    // A view that can become first responder but cannot insert text is treated as an ordinary
    // stop, not a text input.
    return view.canBecomeFirstResponder() && view.canInsertText();
}

// The table or collection whose cell this is.
std::shared_ptr<ScrollView> listOf(const View& view)
{
    // Only a ReusableCell belongs to a list. A cell under neither a table nor a collection gets
    // null, and takesFocus then refuses it.
    if (!dynamic_cast<const ReusableCell*>(&view))
        return nullptr;
    for (auto up = view.superview(); up; up = up->superview()) {
        if (std::dynamic_pointer_cast<TableView>(up) || std::dynamic_pointer_cast<CollectionView>(up))
            return std::static_pointer_cast<ScrollView>(up);
    }
    return nullptr;
}

bool takesFocus(const View& view)
{
    // The order of checks matters. A control is judged only by isEnabled and a cell only by having
    // a list, before any recognizer is looked at.
    if (auto* control = dynamic_cast<const Control*>(&view))
        return control->isEnabled();
    if (dynamic_cast<const ReusableCell*>(&view))
        return listOf(view) != nullptr;
    // A text that takes taps (a breadcrumb) is a stop while it shows something.
    if (auto* label = dynamic_cast<const Label*>(&view); label && label->text().empty())
        return false;
    // A disabled tap recognizer, or recognizers of other kinds, fall through to the text-input
    // test.
    for (const auto& recognizer : view.gestureRecognizers()) {
        if (std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer) && recognizer->isEnabled())
            return true;
    }
    return isTextInput(view);
}

std::optional<IndexPath> placeOf(ScrollView& list, const View& cell)
{
    if (auto* table = dynamic_cast<TableView*>(&list)) {
        if (auto* row = dynamic_cast<const TableViewCell*>(&cell))
            return table->indexPathForCell(*row);
    } else if (auto* collection = dynamic_cast<CollectionView*>(&list)) {
        if (auto* item = dynamic_cast<const CollectionViewCell*>(&cell))
            return collection->indexPathForCell(*item);
    }
    return std::nullopt;
}

std::shared_ptr<View> cellAt(ScrollView& list, const IndexPath& place)
{
    // Laying out first makes a cell asked for right after a scroll the one now shown at that
    // place.
    list.layoutIfNeeded();
    if (auto* table = dynamic_cast<TableView*>(&list))
        return table->cellForRowAtIndexPath(place);
    if (auto* collection = dynamic_cast<CollectionView*>(&list))
        return collection->cellForItemAtIndexPath(place);
    return nullptr;
}

// Every place of the list, in order.
std::vector<IndexPath> placesOf(ScrollView& list)
{
    std::vector<IndexPath> places;
    if (auto* table = dynamic_cast<TableView*>(&list)) {
        for (int s = 0, sections = table->numberOfSections(); s < sections; ++s) {
            for (int r = 0, rows = table->numberOfRowsInSection(s); r < rows; ++r)
                places.push_back(IndexPath::forRow(r, s));
        }
    } else if (auto* collection = dynamic_cast<CollectionView*>(&list)) {
        for (int s = 0, sections = collection->numberOfSections(); s < sections; ++s) {
            for (int i = 0, items = collection->numberOfItemsInSection(s); i < items; ++i)
                places.push_back(IndexPath::forItem(i, s));
        }
    }
    return places;
}

Rect frameOfPlace(ScrollView& list, const IndexPath& place)
{
    if (auto* table = dynamic_cast<TableView*>(&list))
        return table->rectForRowAtIndexPath(place);
    // Any list that is not a table is taken to be a collection. Callers pass only lists from
    // listOf, which are one or the other.
    return static_cast<CollectionView&>(list).frameForItemAtIndexPath(place);
}

void bringIntoView(ScrollView& list, const Rect& frame)
{
    auto offset = list.contentOffset();
    auto size = list.bounds().size;
    // Scrolls as little as possible along one axis. Example: offset 0 and height 300 with a row
    // spanning 320 to 364 give 364 - 300 = 64.
    auto along = [](double at, double from, double to, double length) {
        if (from < at)
            return from;
        if (to > at + length)
            return to - length;
        return at;
    };
    Point wanted { along(offset.x, frame.minX(), frame.maxX(), size.width),
        along(offset.y, frame.minY(), frame.maxY(), size.height) };
    auto min = list.minimumContentOffset();
    auto max = list.maximumContentOffset();
    // max is raised to min when the content is shorter than the list, so clamp never gets a
    // reversed range.
    list.setContentOffset({ std::clamp(wanted.x, min.x, std::max(min.x, max.x)),
        std::clamp(wanted.y, min.y, std::max(min.y, max.y)) });
}

// How far a rectangle lies the way of the move from another, or nothing when
// it does not lie that way: the distance along the move, plus the gap across
// it weighed more, so that a neighbour in line wins over a nearer one aslant.
std::optional<double> distanceThatWay(const Rect& from, const Rect& to, FocusMove move)
{
    // Zero when the two spans overlap, else the space between them.
    auto gap = [](double a0, double a1, double b0, double b1) { return std::max({ 0.0, b0 - a1, a0 - b1 }); };
    double along = 0;
    double across = 0;
    double skew = 0;
    switch (move) {
    case FocusMove::Down: along = to.midY() - from.midY(); break;
    case FocusMove::Up: along = from.midY() - to.midY(); break;
    case FocusMove::Right: along = to.midX() - from.midX(); break;
    case FocusMove::Left: along = from.midX() - to.midX(); break;
    default: return std::nullopt;
    }
    bool upright = move == FocusMove::Up || move == FocusMove::Down;
    if (upright) {
        across = gap(from.minX(), from.maxX(), to.minX(), to.maxX());
        skew = std::abs(to.midX() - from.midX());
    } else {
        across = gap(from.minY(), from.maxY(), to.minY(), to.maxY());
        skew = std::abs(to.midY() - from.midY());
    }
    // A target must lie more than one point further along. This drops views level with the start
    // and any behind it.
    if (along <= 1)
        return std::nullopt;
    // Example, moving Down from (0,0,100,40): a box at (0,60,100,40) scores 60. A box at
    // (150,50,100,40) scores 50 + 3*50 + 0.1*150 = 215, so the box in line wins.
    return along + 3 * across + 0.1 * skew;
}

// As the eye reads the screen: rows from the top, and along each row from the
// left. A view joins a row when each of it and the row's first view has its
// middle within the other's height (a tall list beside a column of buttons
// is a row of its own).
void readingOrder(std::vector<std::shared_ptr<View>>& views)
{
    std::vector<std::pair<Rect, std::shared_ptr<View>>> placed;
    for (const auto& view : views)
        placed.emplace_back(visibleRect(*view).value_or(Rect()), view);
    // Stable sorts keep view-tree order for ties.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first.minY() < b.first.minY(); });
    views.clear();
    for (std::size_t start = 0; start < placed.size();) {
        const Rect& first = placed[start].first;
        std::size_t end = start + 1;
        auto sameRow = [&first](const Rect& next) {
            // Each view is compared with the row's first view only. Example: a list spanning 0 to
            // 400 (middle 200) and a button spanning 0 to 40 form two rows, because 200 is beyond
            // 40.
            return next.midY() <= first.maxY() && first.midY() >= next.minY() && first.midY() <= next.maxY();
        };
        while (end < placed.size() && sameRow(placed[end].first))
            ++end;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(start), placed.begin() + static_cast<std::ptrdiff_t>(end),
            [](const auto& a, const auto& b) { return a.first.minX() < b.first.minX(); });
        for (std::size_t i = start; i < end; ++i)
            views.push_back(placed[i].second);
        start = end;
    }
}

}  // namespace

std::shared_ptr<View> KeyboardFocus::frontView() const
{
    // The scan runs from the last subview back, so the most recently shown visible overlay wins.
    const auto& subviews = window_.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (isSeen(**it))
            return *it;
    }
    return nullptr;
}

bool KeyboardFocus::isReachable(const View& view) const
{
    auto front = frontView();
    if (!front || !view.isDescendantOfView(*front) || !takesFocus(view))
        return false;
    auto visible = visibleRect(view);
    if (!visible)
        return false;
    // Covered views (behind a drawer's grey-out, a row's strip under its
    // content) are out of the mouse's reach, and so of the keyboard's.
    auto hit = window_.hitTest(visible->center());
    // A hit on a view in front fails, while a hit on one of the view's own subviews still counts.
    return hit && hit->isDescendantOfView(view);
}

std::vector<std::shared_ptr<View>> KeyboardFocus::reachableViews() const
{
    std::vector<std::shared_ptr<View>> found;
    auto front = frontView();
    if (!front)
        return found;
    // Frames and hit tests must reflect current geometry before the walk.
    window_.layoutIfNeeded();
    std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
        // A hidden, faded or non-interactive view cuts off its whole subtree, as it would for a
        // click.
        if (!isSeen(*view) || !view->isUserInteractionEnabled())
            return;
        if (isReachable(*view))
            found.push_back(view);
        for (const auto& sub : view->subviews())
            visit(sub);
    };
    visit(front);
    return found;
}

std::shared_ptr<View> KeyboardFocus::resolve(const Place& place) const
{
    // A cell is looked up again by index path, because the cell object once focused may now show
    // another row.
    if (auto list = place.list.lock(); list && place.place) {
        auto cell = cellAt(*list, *place.place);
        return cell && isReachable(*cell) ? cell : nullptr;
    }
    auto view = place.focused.lock();
    // A remembered text input stays focused only while it still holds the typing.
    if (view && isReachable(*view) && (!isTextInput(*view) || view->isFirstResponder()))
        return view;
    return nullptr;
}

std::shared_ptr<View> KeyboardFocus::current()
{
    if (auto view = resolve(now_))
        return view;
    // Back on a screen that had the focus before another came in front of it.
    auto front = frontView();
    // Only the first remembered place for the current front screen is tried. It is erased whether
    // or not it still resolves.
    for (auto it = behind_.begin(); front && it != behind_.end(); ++it) {
        if (it->front.lock() != front)
            continue;
        auto view = resolve(*it);
        if (view)
            now_ = *it;
        behind_.erase(it);
        if (view)
            return view;
        break;
    }
    // A text input the mouse gave the typing to counts as focused.
    auto responder = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
    if (responder && isTextInput(*responder) && isReachable(*responder))
        return responder;
    return nullptr;
}

std::shared_ptr<View> KeyboardFocus::focusedView()
{
    window_.layoutIfNeeded();
    return current();
}

std::optional<Rect> KeyboardFocus::focusRing()
{
    auto view = current();
    if (!view || isTextInput(*view))
        return std::nullopt;
    return visibleRect(*view);
}

void KeyboardFocus::remember(const std::shared_ptr<View>& view)
{
    auto front = frontView();
    auto before = now_.front.lock();
    // The old place is pushed only when the screen has changed and the old view is alive. Older
    // entries for that screen, and entries whose screen is gone, are dropped first, so each screen
    // keeps at most one.
    if (before && before != front && now_.focused.lock()) {
        std::erase_if(behind_, [&](const Place& p) { return p.front.lock() == before || p.front.expired(); });
        behind_.push_back(now_);
    }
    // For a cell, the list and index path are stored as well, and resolve prefers them over the
    // pointer.
    now_ = Place { view, {}, std::nullopt, front };
    if (auto list = listOf(*view)) {
        if (auto place = placeOf(*list, *view)) {
            now_.list = list;
            now_.place = place;
        }
    }
}

bool KeyboardFocus::focus(const std::shared_ptr<View>& view)
{
    window_.layoutIfNeeded();
    if (!view || !isReachable(*view))
        return false;
    if (isTextInput(*view)) {
        // If the field refuses first responder, the focus stays where it was.
        if (!view->becomeFirstResponder())
            return false;
    } else if (auto typing = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
               typing && isTextInput(*typing)) {
        // Typing follows the focus: none goes to a field the focus has left.
        typing->resignFirstResponder();
    }
    remember(view);
    return true;
}

void KeyboardFocus::clear()
{
    // Does not resign a first responder, so a field that still has the typing is again returned by
    // current().
    now_ = {};
    behind_.clear();
}

bool KeyboardFocus::move(FocusMove move)
{
    window_.layoutIfNeeded();
    auto from = current();
    // With nothing focused, an arrow acts like Tab forward and lands on the first stop in reading
    // order.
    if (move == FocusMove::Next || move == FocusMove::Previous)
        return moveInOrder(from, move == FocusMove::Next);
    if (!from)
        return moveInOrder(nullptr, true);
    if (listOf(*from))
        return moveInList(from, move);
    return moveAcross(from, move);
}

bool KeyboardFocus::moveInOrder(const std::shared_ptr<View>& from, bool forward)
{
    // The list holding the focused cell contributes only that cell, so Tab from a cell goes on
    // past the list.
    auto fromList = from ? listOf(*from) : nullptr;
    // One stop per list: the focused cell, else the selected one, else the first shown.
    std::vector<std::shared_ptr<View>> stops;
    std::vector<std::shared_ptr<ScrollView>> lists;
    for (const auto& view : reachableViews()) {
        auto list = listOf(*view);
        if (!list) {
            stops.push_back(view);
            continue;
        }
        if (list == fromList) {
            if (view == from)
                stops.push_back(view);
            continue;
        }
        auto known = std::find(lists.begin(), lists.end(), list);
        // listOf returned non-null, so the view is a ReusableCell.
        auto* cell = static_cast<ReusableCell*>(view.get());
        if (known == lists.end()) {
            lists.push_back(list);
            stops.push_back(view);
        } else if (cell->isSelected()) {
            auto stop = std::find_if(stops.begin(), stops.end(), [&](const auto& s) { return listOf(*s) == list; });
            if (stop != stops.end() && !static_cast<ReusableCell*>(stop->get())->isSelected())
                *stop = view;
        }
    }
    if (stops.empty())
        return false;
    readingOrder(stops);
    // When from is not a stop, Tab starts at the first stop and Shift-Tab at the last. Both
    // directions wrap around at the ends.
    auto at = std::find(stops.begin(), stops.end(), from);
    std::shared_ptr<View> next;
    if (at == stops.end())
        next = forward ? stops.front() : stops.back();
    else if (forward)
        next = std::next(at) == stops.end() ? stops.front() : *std::next(at);
    else
        next = at == stops.begin() ? stops.back() : *std::prev(at);
    return focus(next);
}

bool KeyboardFocus::moveAcross(const std::shared_ptr<View>& from, FocusMove move)
{
    auto start = visibleRect(*from);
    if (!start)
        return false;
    std::shared_ptr<View> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& view : reachableViews()) {
        // Ancestors of from are skipped too, so a container never counts as its own child's
        // neighbour.
        if (view == from || from->isDescendantOfView(*view))
            continue;
        auto rect = visibleRect(*view);
        auto distance = rect ? distanceThatWay(*start, *rect, move) : std::nullopt;
        if (distance && *distance < bestDistance) {
            bestDistance = *distance;
            best = view;
        }
    }
    return best && focus(best);
}

bool KeyboardFocus::moveInList(const std::shared_ptr<View>& cell, FocusMove move)
{
    auto list = listOf(*cell);
    auto place = placeOf(*list, *cell);
    if (!place)
        return false;
    // In a table, Left and Right open or close the row's swipe actions. Up and Down step through
    // the places in order, across sections.
    bool table = std::dynamic_pointer_cast<TableView>(list) != nullptr;
    if (table && (move == FocusMove::Left || move == FocusMove::Right)) {
        // Sideways on a row is the row's swipe (its actions open or close).
        auto rect = visibleRect(*cell);
        unsigned direction = move == FocusMove::Left ? SwipeDirection::Left : SwipeDirection::Right;
        return rect && window_.swipeAt(rect->center(), direction);
    }
    auto places = placesOf(*list);
    auto at = std::find(places.begin(), places.end(), *place);
    if (at == places.end())
        return false;
    std::optional<IndexPath> next;
    // Collections step in order only sideways. Up and Down take the nearest item frame that way,
    // scored as in moveAcross, so a grid moves by column.
    bool inOrder = table || move == FocusMove::Left || move == FocusMove::Right;
    if (inOrder) {
        bool forward = move == FocusMove::Down || move == FocusMove::Right;
        if (forward && std::next(at) != places.end())
            next = *std::next(at);
        else if (!forward && at != places.begin())
            next = *std::prev(at);
    } else {
        // Layout frames are used, not visible rects, so items scrolled out of view are candidates
        // too.
        auto start = frameOfPlace(*list, *place);
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto& candidate : places) {
            auto distance = distanceThatWay(start, frameOfPlace(*list, candidate), move);
            if (distance && *distance < bestDistance) {
                bestDistance = *distance;
                next = candidate;
            }
        }
    }
    // At either end the focus stays where it is.
    if (!next)
        return true;
    // The list scrolls before the cell is fetched, so the target is shown and passes the
    // reachability check in focus.
    bringIntoView(*list, frameOfPlace(*list, *next));
    auto target = cellAt(*list, *next);
    return target && focus(target);
}

bool KeyboardFocus::activate()
{
    window_.layoutIfNeeded();
    auto view = current();
    if (!view)
        return false;
    // For a text input, activation gives it the typing again.
    if (isTextInput(*view))
        return view->becomeFirstResponder();
    auto rect = visibleRect(*view);
    // Any other view is activated by the window's tapAt at the centre of its visible part.
    return rect && window_.tapAt(rect->center());
}

}  // namespace ui
