#include "platform/ui/ScrollView.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <algorithm>

namespace ui {

void ScrollView::setContentOffset(Point offset)
{
    setContentOffset(offset, false);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    Rect b = bounds();
    Point before = b.origin;
    if (animated) {
        Animation::run("scroll", scrollAnimationDuration, AnimationOptions::None, [&] {
            Animation::recordChange(*this, AnimatedProperty::ContentOffset, before, offset);
        }, {});
    }
    if (before == offset)
        return;
    b.origin = offset;
    Animation::performWithoutAnimation([&] { setBounds(b); });
    setNeedsLayout();
    auto keepAlive = shared_from_this();
    didScroll();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

Point ScrollView::minimumContentOffset() const
{
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const
{
    Point min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - bounds().width()),
        std::max(min.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

void ScrollView::scrollBy(double dx, double dy)
{
    Point min = minimumContentOffset();
    Point max = maximumContentOffset();
    Point o = contentOffset();
    setContentOffset({std::clamp(o.x + dx, min.x, max.x), std::clamp(o.y + dy, min.y, max.y)});
}

void ScrollView::setRefreshControl(const std::shared_ptr<RefreshControl>& control)
{
    if (refreshControl_)
        refreshControl_->removeFromSuperview();
    refreshControl_ = control;
    if (control) {
        control->setFrame(Rect(0, -60, bounds().width(), 60));
        insertSubviewAtIndex(control, 0);
    }
}

}  // namespace ui
