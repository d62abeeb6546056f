/*
 * Answers automation queries over a window's view tree. describe turns the whole tree into nested
 * JSON with window-space frames, labelOf picks the text a person reads on a view, and find walks
 * the tree in drawing order for the front-most visible match. Visibility is judged twice: the view
 * itself must be neither hidden nor nearly transparent, and visibleCenter must find some part of
 * its frame left after every clipping ancestor has cut it down. describe and find both lay the
 * window out first, so frames match what is drawn.
 */
#include "platform/desktop/ViewQuery.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ReusableCell.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace desktop {

namespace {

// Alpha at or below 0.01 counts as invisible, so a view faded almost to nothing is neither matched
// nor read.
bool isSeen(const ui::View& view)
{
    return !view.isHidden() && view.alpha() > 0.01;
}

// Appends the text of every seen label under the view, depth first, separated by single spaces. An
// unseen view's whole subtree is skipped, and a label's own subviews are searched too.
void collectVisibleLabels(const ui::View& view, std::string& out)
{
    for (const auto& sub : view.subviews()) {
        if (!isSeen(*sub))
            continue;
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub); label && !label->text().empty()) {
            if (!out.empty())
                out += " ";
            out += label->text();
        }
        collectVisibleLabels(*sub, out);
    }
}

// The text as the tree shows it in JSON: bytes that are not UTF-8 (a file
// name can hold any) become U+FFFD, so that what the tree shows can be tapped.
std::string asShown(const std::string& text)
{
    // error_handler_t::replace makes dump write U+FFFD for each byte that is not valid UTF-8
    // instead of throwing; parsing the quoted result back gives that repaired text.
    std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

bool labelMatches(const ui::View& view, const std::string& wanted)
{
    std::string label = ViewQuery::labelOf(view);
    // Replacing a byte with U+FFFD never makes a string shorter, so a label longer than the wanted
    // text cannot match after repair either, and the round trip is skipped.
    return label == wanted || (label.size() <= wanted.size() && asShown(label) == wanted);
}

ui::Rect frameInWindow(const ui::View& view)
{
    auto super = view.superview();
    // A view without a superview is taken to be in window coordinates already.
    return super ? super->convertRectToView(view.frame(), nullptr) : view.frame();
}

// Gives the overlap of two rects, or nothing when they only touch or lie apart. For example,
// (0,0,100,50) and (80,10,100,100) overlap at x 80..100 and y 10..50, giving (80,10,20,40).
std::optional<ui::Rect> intersection(const ui::Rect& a, const ui::Rect& b)
{
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return ui::Rect(x0, y0, x1 - x0, y1 - y0);
}

bool clips(const ui::View& view)
{
    // Scroll views and windows always count as cutting off their subviews, whatever their flags
    // say.
    return view.clipsToBounds() || view.layer().masksToBounds() || dynamic_cast<const ui::ScrollView*>(&view)
        || dynamic_cast<const ui::Window*>(&view);
}

// Hidden subviews are still listed, marked hidden, so the description shows the whole tree; only
// the focused view gets a focused key.
nlohmann::json node(const ui::View& view, const ui::View* focused)
{
    auto frame = frameInWindow(view);
    bool enabled = true;
    bool selected = false;
    if (auto* control = dynamic_cast<const ui::Control*>(&view)) {
        enabled = control->isEnabled();
        selected = control->isSelected();
    } else if (auto* cell = dynamic_cast<const ui::ReusableCell*>(&view)) {
        selected = cell->isSelected();
    }
    auto children = nlohmann::json::array();
    for (const auto& sub : view.subviews())
        children.push_back(node(*sub, focused));
    nlohmann::json described = {{"class", view.className()}, {"id", view.accessibilityIdentifier()},
        {"label", ViewQuery::labelOf(view)}, {"frame", {frame.x(), frame.y(), frame.width(), frame.height()}},
        {"hidden", view.isHidden()}, {"enabled", enabled}, {"selected", selected}, {"children", std::move(children)}};
    if (&view == focused)
        described["focused"] = true;
    return described;
}

}  // namespace

std::string ViewQuery::labelOf(const ui::View& view)
{
    if (!view.accessibilityLabel().empty())
        return view.accessibilityLabel();
    if (auto* label = dynamic_cast<const ui::Label*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<const ui::Button*>(&view))
        return button->currentTitle().value_or("");
    if (auto* field = dynamic_cast<const ui::TextField*>(&view))
        return field->text().empty() ? field->placeholder() : field->text();
    // A cell has no text of its own; its label is the visible labels inside it, joined.
    if (dynamic_cast<const ui::ReusableCell*>(&view)) {
        std::string text;
        collectVisibleLabels(view, text);
        return text;
    }
    return {};
}

nlohmann::json ViewQuery::describe(ui::Window& window)
{
    window.layoutIfNeeded();
    // The focused view is kept alive here while node compares it by address.
    auto focused = window.keyboardFocus().focusedView();
    return node(window, focused.get());
}

std::optional<ui::Point> ViewQuery::visibleCenter(const ui::View& view)
{
    std::optional<ui::Rect> visible = frameInWindow(view);
    // Walks up to the root. Any unseen ancestor hides the view entirely, and each clipping
    // ancestor narrows the visible rect; the loop ends early once nothing is left.
    for (auto up = view.superview(); up && visible; up = up->superview()) {
        if (!isSeen(*up))
            return std::nullopt;
        if (clips(*up))
            visible = intersection(*visible, frameInWindow(*up));
    }
    // A view whose rect was cut to nothing has no center.
    if (!visible || !isSeen(view))
        return std::nullopt;
    return visible->center();
}

std::shared_ptr<ui::View> ViewQuery::find(ui::Window& window, const Target& target)
{
    window.layoutIfNeeded();
    std::shared_ptr<ui::View> found;
    // Drawing order: a later match is in front of an earlier one.
    std::function<void(const std::shared_ptr<ui::View>&)> visit = [&](const std::shared_ptr<ui::View>& view) {
        // A view that cannot be seen hides its subviews too, so the whole branch is skipped.
        if (!isSeen(*view))
            return;
        bool matches = (!target.identifier || view->accessibilityIdentifier() == *target.identifier)
            && (!target.label || labelMatches(*view, *target.label));
        // A match that is wholly clipped away is passed over. Because the walk is pre-order and
        // each match overwrites found, the last one, which is drawn in front, wins.
        if (matches && visibleCenter(*view))
            found = view;
        for (const auto& sub : view->subviews())
            visit(sub);
    };
    // The window itself is never a candidate, only what it contains.
    for (const auto& sub : window.subviews())
        visit(sub);
    return found;
}

}  // namespace desktop
