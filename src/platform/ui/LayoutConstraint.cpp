/*
 * Builds layout constraints, either one at a time through make or from a small visual format that
 * pins one view's edges to its superview. Activation attaches each constraint to an owner view.
 * setActive picks the second item as owner when the first lies inside it, else the first item.
 * Changing the constant or the active flag marks that owner as needing layout.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/base/Exception.h"
#include "platform/ui/View.h"

#include <optional>

namespace ui {

// Only stores the arguments. The constraint reaches a view only when setActive(true) adds it to an
// owner.
std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& firstItem,
    LayoutAttribute firstAttribute, const std::shared_ptr<View>& secondItem, LayoutAttribute secondAttribute,
    double multiplier, double constant)
{
    auto c = std::make_shared<LayoutConstraint>();
    c->firstItem_ = firstItem;
    c->firstAttribute_ = firstAttribute;
    c->secondItem_ = secondItem;
    c->secondAttribute_ = secondAttribute;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, std::shared_ptr<View>>& views)
{
    // [H:|V:] [ "|" ["-" n "-"] ] "[" name "]" [ ["-" n "-"] "|" ]
    auto fail = [&] { return platform::Exception("InvalidArgument", "Unable to parse constraint format: " + format); };
    std::string f = format;
    bool vertical = false;
    // The orientation prefix is optional, and without it the format is horizontal.
    if (f.rfind("V:", 0) == 0 || f.rfind("H:", 0) == 0) {
        vertical = f[0] == 'V';
        f = f.substr(2);
    }
    // Only the first bracketed name is read. In "|-8-[a]-[b]|" everything after the first ']'
    // becomes the trailing part, which then fails to parse and throws.
    auto open = f.find('['), close = f.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw fail();
    std::string name = f.substr(open + 1, close - open - 1);
    std::string lead = f.substr(0, open), trail = f.substr(close + 1);
    // Parses one edge. An empty part means no constraint and a bare "|" means inset 0. "|-12-" (or
    // "-12-|" when trailing) means 12, and anything else throws.
    auto spacing = [&](std::string s, bool leading) -> std::optional<double> {
        if (s.empty())
            return std::nullopt;
        if (leading ? s.front() != '|' : s.back() != '|')
            throw fail();
        s = leading ? s.substr(1) : s.substr(0, s.size() - 1);
        if (s.empty())
            return 0.0;
        if (s.size() < 3 || s.front() != '-' || s.back() != '-')
            throw fail();
        // stod errors, such as no digits or a number out of range, become the same parse error.
        try {
            return std::stod(s.substr(1, s.size() - 2));
        } catch (const std::exception&) {
            throw fail();
        }
    };
    auto leadInset = spacing(lead, true);
    auto trailInset = spacing(trail, false);
    auto found = views.find(name);
    if (found == views.end() || !found->second)
        throw platform::Exception("InvalidArgument", "Unknown view in constraint format: " + name);
    auto view = found->second;
    auto superview = view->superview();
    // The superview is required because every constraint made here uses it as the second item.
    if (!superview)
        throw platform::Exception("InvalidArgument", "A view in a constraint format has no superview");
    std::vector<std::shared_ptr<LayoutConstraint>> result;
    if (leadInset) {
        auto a = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
        result.push_back(make(view, a, superview, a, 1, *leadInset));
    }
    if (trailInset) {
        auto a = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
        // The trailing inset is negated so that "[a]-8-|" places a's trailing edge 8 points inside
        // its superview's, not beyond it.
        result.push_back(make(view, a, superview, a, 1, -*trailInset));
    }
    return result;
}
void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        c->setActive(false);
}

void LayoutConstraint::setConstant(double constant)
{
    if (constant_ == constant)
        return;
    constant_ = constant;
    markOwnerForLayout();
}

// The early return makes repeated calls no-ops. Deactivating leaves owner_ as it is, so
// reactivating does not add the constraint to a view a second time while that owner is alive.
void LayoutConstraint::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    if (active && !owner_.lock()) {
        auto first = firstItem();
        auto second = secondItem();
        // Example: a view pinned to its container is owned by the container, while two siblings go
        // to the first item. With no first item, the second is used.
        auto owner = (second && first && first->isDescendantOfView(*second)) ? second : first;
        if (!owner)
            owner = second;
        if (owner)
            owner->addConstraint(shared_from_this());
    }
    // Runs after attaching, so a newly chosen owner is the one marked, whether the constraint was
    // turned on or off.
    markOwnerForLayout();
}

void LayoutConstraint::markOwnerForLayout() const
{
    if (auto owner = owner_.lock())
        owner->setNeedsLayout();
}

}  // namespace ui
