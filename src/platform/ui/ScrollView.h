#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace ui {

class RefreshControl;
class ScrollViewDelegate;

// The content offset is the bounds' origin. Every change of it calls the
// delegate's scrollViewDidScroll once, animated or not.
class ScrollView : public View {
public:
    static constexpr double scrollAnimationDuration = 0.3;

    std::string className() const override { return "ScrollView"; }

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated changes are recorded as a ContentOffset animation.
    void setContentOffset(Point offset, bool animated);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets inset) { contentInset_ = inset; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

    // The offsets a user can reach, from the insets and the content size.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // A user's scroll, kept within reach.
    void scrollBy(double dx, double dy);
    // Whether the content is larger than the view along that axis.
    bool canScrollHorizontally() const { return maximumContentOffset().x > minimumContentOffset().x; }
    bool canScrollVertically() const { return maximumContentOffset().y > minimumContentOffset().y; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

    std::shared_ptr<RefreshControl> refreshControl() const { return refreshControl_; }
    void setRefreshControl(const std::shared_ptr<RefreshControl>& control);

protected:
    virtual void didScroll() {}

private:
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<RefreshControl> refreshControl_;
};

}  // namespace ui
