#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

View::View() = default;

View::View(const Rect& frame) : frame_(frame), bounds_(0, 0, frame.width(), frame.height()) {}

View::~View() = default;

void View::setFrame(const Rect& frame)
{
    if (frame == frame_)
        return;
    Animation::recordChange(*this, AnimatedProperty::Frame, frame_, frame);
    Size oldSize = frame_.size;
    frame_ = frame;
    bounds_.size = frame.size;
    if (oldSize != frame.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void View::setBounds(const Rect& bounds)
{
    if (bounds == bounds_)
        return;
    Animation::recordChange(*this, AnimatedProperty::Bounds, bounds_, bounds);
    Size oldSize = bounds_.size;
    Point c = center();
    bounds_ = bounds;
    frame_ = Rect(c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height());
    if (oldSize != bounds.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void View::setCenter(Point center)
{
    setFrame(Rect(center.x - frame_.width() / 2, center.y - frame_.height() / 2, frame_.width(), frame_.height()));
}

void View::setHidden(bool hidden)
{
    if (hidden == hidden_)
        return;
    Animation::recordChange(*this, AnimatedProperty::Hidden, hidden_, hidden);
    hidden_ = hidden;
}

void View::setAlpha(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_)
        return;
    Animation::recordChange(*this, AnimatedProperty::Alpha, alpha_, alpha);
    alpha_ = alpha;
}

void View::setBackgroundColor(std::optional<Color> color)
{
    if (color == backgroundColor_)
        return;
    Animation::recordChange(*this, AnimatedProperty::BackgroundColor, backgroundColor_.value_or(Color::clearColor()),
        color.value_or(Color::clearColor()));
    backgroundColor_ = color;
}

Color View::tintColor() const
{
    if (tintColor_)
        return *tintColor_;
    if (auto s = superview())
        return s->tintColor();
    return Color::systemBlueColor();
}

void View::setTintColor(std::optional<Color> color)
{
    tintColor_ = color;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return std::static_pointer_cast<View>(shared_from_this());
    for (const auto& s : subviews_) {
        if (auto found = s->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    attach(view, subviews_.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index)
{
    attach(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) {
        addSubview(view);
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
    if (view->superview().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) {
        addSubview(view);
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
    if (view->superview().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    attach(view, index);
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index)
{
    if (!view || view.get() == this || isDescendantOfView(*view))
        return;
    auto before = view->window();
    if (auto old = view->superview())
        old->detachChild(*view);
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<View>(shared_from_this());
    auto after = view->window();
    if (before != after)
        view->notifyWindowChange(before, after);
    view->didMoveToSuperview();
    setNeedsLayout();
}

void View::detachChild(const View& view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == &view; });
    if (it != subviews_.end())
        subviews_.erase(it);
}

void View::removeFromSuperview()
{
    auto sup = superview();
    if (!sup)
        return;
    auto keepAlive = shared_from_this();
    auto before = window();
    sup->detachChild(*this);
    superview_.reset();
    if (before)
        notifyWindowChange(before, nullptr);
    didMoveToSuperview();
    sup->setNeedsLayout();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    subviews_.erase(it);
    subviews_.push_back(view);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
}

bool View::isDescendantOfView(const View& view) const
{
    for (const View* v = this; v;) {
        if (v == &view)
            return true;
        auto s = v->superview_.lock();
        v = s.get();
    }
    return false;
}

std::shared_ptr<Window> View::window() const
{
    auto top = superview();
    if (!top)
        return nullptr;
    while (auto up = top->superview())
        top = up;
    return top->window();
}

void View::notifyWindowChange(const std::shared_ptr<Window>& before, const std::shared_ptr<Window>& after)
{
    auto keepAlive = shared_from_this();
    if (!after && isFirstResponder())
        resignFirstResponder();
    didMoveToWindow();
    if (auto controller = controller_.lock())
        controller->viewDidMoveToWindow(after != nullptr);
    auto children = subviews_;
    for (const auto& child : children)
        child->notifyWindowChange(before, after);
}

void View::notifyTraitChange(const TraitCollection& previous)
{
    traitCollectionDidChange(previous);
    auto children = subviews_;
    for (const auto& child : children)
        child->notifyTraitChange(previous);
}

void View::setNeedsLayout()
{
    needsLayout_ = true;
}

void View::layoutIfNeeded()
{
    auto keepAlive = shared_from_this();
    if (needsLayout_) {
        needsLayout_ = false;
        auto controller = controller_.lock();
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
    }
    auto children = subviews_;
    for (const auto& child : children)
        child->layoutIfNeeded();
}

void View::layoutSubviews()
{
    applyConstraints();
}

namespace {

double edgeValue(LayoutAttribute a, const Rect& bounds)
{
    switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Top:
        return 0;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
        return bounds.width();
    case LayoutAttribute::Bottom:
    case LayoutAttribute::Height:
        return bounds.height();
    case LayoutAttribute::CenterX:
        return bounds.width() / 2;
    case LayoutAttribute::CenterY:
        return bounds.height() / 2;
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return 0;
}

struct Axis {
    std::optional<double> start, end, length, middle;

    void place(double& origin, double& size) const
    {
        if (start && end) {
            origin = *start;
            size = *end - *start;
        } else if (start && length) {
            origin = *start;
            size = *length;
        } else if (end && length) {
            size = *length;
            origin = *end - size;
        } else if (middle && length) {
            size = *length;
            origin = *middle - size / 2;
        } else if (start) {
            origin = *start;
        } else if (end) {
            origin = *end - size;
        } else if (middle) {
            if (length)
                size = *length;
            origin = *middle - size / 2;
        } else if (length) {
            size = *length;
        }
    }
};

}  // namespace

void View::applyConstraints()
{
    for (const auto& sub : subviews_) {
        Axis h, v;
        bool any = false;
        auto take = [&](const LayoutConstraint& c) {
            auto second = c.secondItem();
            double value = c.constant();
            if (second.get() == this)
                value += edgeValue(c.secondAttribute(), bounds_) * c.multiplier();
            else if (second)
                return;
            any = true;
            switch (c.firstAttribute()) {
            case LayoutAttribute::Left:
            case LayoutAttribute::Leading: h.start = value; break;
            case LayoutAttribute::Right:
            case LayoutAttribute::Trailing: h.end = value; break;
            case LayoutAttribute::Width: h.length = value; break;
            case LayoutAttribute::CenterX: h.middle = value; break;
            case LayoutAttribute::Top: v.start = value; break;
            case LayoutAttribute::Bottom: v.end = value; break;
            case LayoutAttribute::Height: v.length = value; break;
            case LayoutAttribute::CenterY: v.middle = value; break;
            case LayoutAttribute::NotAnAttribute: any = false; break;
            }
        };
        for (const auto& c : constraints_) {
            if (c->isActive() && c->firstItem() == sub)
                take(*c);
        }
        for (const auto& c : sub->constraints_) {
            if (c->isActive() && c->firstItem() == sub && !c->secondItem())
                take(*c);
        }
        if (!any)
            continue;
        Rect f = sub->frame();
        h.place(f.origin.x, f.size.width);
        v.place(f.origin.y, f.size.height);
        sub->setFrame(f);
    }
}

void View::resizeSubviews(Size oldSize)
{
    if (!autoresizesSubviews_)
        return;
    double dw = bounds_.width() - oldSize.width;
    double dh = bounds_.height() - oldSize.height;
    for (const auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == Autoresizing::None)
            continue;
        Rect f = sub->frame();
        auto share = [](double delta, bool a, bool b, bool c) { return delta / std::max(1, int(a) + int(b) + int(c)); };
        bool fl = m & Autoresizing::FlexibleLeftMargin, fw = m & Autoresizing::FlexibleWidth,
             fr = m & Autoresizing::FlexibleRightMargin;
        bool ft = m & Autoresizing::FlexibleTopMargin, fh = m & Autoresizing::FlexibleHeight,
             fb = m & Autoresizing::FlexibleBottomMargin;
        double sx = share(dw, fl, fw, fr), sy = share(dh, ft, fh, fb);
        if (fl)
            f.origin.x += sx;
        if (fw)
            f.size.width = std::max(0.0, f.size.width + sx);
        if (ft)
            f.origin.y += sy;
        if (fh)
            f.size.height = std::max(0.0, f.size.height + sy);
        sub->setFrame(f);
    }
}

Size View::sizeThatFits(Size) const
{
    return bounds_.size;
}

void View::sizeToFit()
{
    setFrame(Rect(frame_.origin, sizeThatFits(bounds_.size)));
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint)
{
    if (std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end())
        return;
    if (auto old = constraint->owner(); old && old.get() != this)
        old->removeConstraint(constraint);
    constraints_.push_back(constraint);
    constraint->owner_ = std::static_pointer_cast<View>(shared_from_this());
    constraint->active_ = true;
    setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint)
{
    auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
    if (it == constraints_.end())
        return;
    constraint->owner_.reset();
    constraint->active_ = false;
    constraints_.erase(it);
    setNeedsLayout();
}

namespace {

Point offsetInRoot(const View& view)
{
    Point p;
    const View* v = &view;
    std::shared_ptr<View> holder;
    while (auto s = v->superview()) {
        p.x += v->frame().x() - v->bounds().x();
        p.y += v->frame().y() - v->bounds().y();
        holder = s;
        v = holder.get();
    }
    return p;
}

}  // namespace

Point View::convertPointToView(Point point, const View* view) const
{
    Point mine = offsetInRoot(*this);
    Point root{point.x + mine.x, point.y + mine.y};
    if (!view)
        return root;
    Point theirs = offsetInRoot(*view);
    return {root.x - theirs.x, root.y - theirs.y};
}

Point View::convertPointFromView(Point point, const View* view) const
{
    Point root = view ? view->convertPointToView(point, nullptr) : point;
    Point mine = offsetInRoot(*this);
    return {root.x - mine.x, root.y - mine.y};
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    return Rect(convertPointToView(rect.origin, view), rect.size);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    return Rect(convertPointFromView(rect.origin, view), rect.size);
}

std::shared_ptr<View> View::hitTest(Point point)
{
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(point))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        Point local{point.x - sub->frame().x() + sub->bounds().x(), point.y - sub->frame().y() + sub->bounds().y()};
        if (auto hit = sub->hitTest(local))
            return hit;
    }
    return std::static_pointer_cast<View>(shared_from_this());
}

bool View::pointInside(Point point) const
{
    return bounds_.contains(point);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end())
        recognizers_.push_back(recognizer);
    recognizer->view_ = std::static_pointer_cast<View>(shared_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end())
        return;
    recognizer->view_.reset();
    recognizers_.erase(it);
}

bool View::handleDrag(Point, Point)
{
    return false;
}

bool View::handleTap(Point)
{
    return false;
}

bool View::handleTripleTap(Point)
{
    return false;
}

bool View::handleDoubleTap(Point)
{
    return false;
}

TraitCollection View::traitCollection() const
{
    if (auto w = window())
        return TraitCollection::forSize(w->bounds().size);
    return {};
}

void View::traitCollectionDidChange(const TraitCollection&) {}

std::shared_ptr<Responder> View::nextResponder() const
{
    if (auto c = controller_.lock())
        return c;
    return superview();
}

}  // namespace ui
