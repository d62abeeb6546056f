#include "platform/ui/View.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(View, SubviewOrderAndMoves)
{
    auto parent = std::make_shared<View>();
    auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewBelow(c, a);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
    parent->insertSubviewBelow(b, a);  // moving within the same superview
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>>{c, b, a}));
    auto other = std::make_shared<View>();
    other->addSubview(a);
    EXPECT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(a->superview(), other);
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    parent->addSubview(parent);  // a view never contains itself
    EXPECT_EQ(parent->subviews().size(), 2u);
}

TEST(View, ConvertsPointsAcrossScrolledAncestors)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 400, 400));
    auto outer = std::make_shared<View>(Rect(10, 20, 300, 300));
    auto inner = std::make_shared<View>(Rect(5, 5, 100, 100));
    window->addSubview(outer);
    outer->addSubview(inner);
    outer->setBounds(Rect(0, 50, 300, 300));  // scrolled down by 50
    EXPECT_EQ(inner->convertPointToView({1, 1}, nullptr), (Point{16, -24}));
    EXPECT_EQ(inner->convertPointFromView({16, -24}, nullptr), (Point{1, 1}));
    EXPECT_EQ(outer->convertPointFromView({0, 0}, inner.get()), (Point{5, 5}));
}

TEST(View, HitTestSkipsHiddenTransparentAndNonInteractiveViews)
{
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto bottom = std::make_shared<View>(Rect(0, 0, 50, 50));
    auto top = std::make_shared<View>(Rect(0, 0, 50, 50));
    root->addSubview(bottom);
    root->addSubview(top);
    EXPECT_EQ(root->hitTest({10, 10}), top);
    top->setHidden(true);
    EXPECT_EQ(root->hitTest({10, 10}), bottom);
    bottom->setAlpha(0);
    EXPECT_EQ(root->hitTest({10, 10}), root);
    root->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({10, 10}), nullptr);
    EXPECT_EQ(std::make_shared<View>(Rect(0, 0, 10, 10))->hitTest({10, 10}), nullptr);
}

TEST(View, PinningConstraintsAndAutoresizingFollowTheSuperview)
{
    auto parent = std::make_shared<View>(Rect(0, 0, 200, 100));
    auto pinned = std::make_shared<View>();
    auto flexible = std::make_shared<View>(Rect(10, 10, 180, 80));
    flexible->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    parent->addSubview(pinned);
    parent->addSubview(flexible);
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto h = LayoutConstraint::constraintsWithVisualFormat("H:|[grey]|", {{"grey", pinned}});
    auto v = LayoutConstraint::constraintsWithVisualFormat("V:|-8-[grey]-8-|", {{"grey", pinned}});
    LayoutConstraint::activateConstraints(h);
    LayoutConstraint::activateConstraints(v);
    parent->layoutIfNeeded();
    EXPECT_EQ(pinned->frame(), Rect(0, 8, 200, 84));

    parent->setFrame(Rect(0, 0, 300, 140));
    parent->layoutIfNeeded();
    EXPECT_EQ(pinned->frame(), Rect(0, 8, 300, 124));
    EXPECT_EQ(flexible->frame(), Rect(10, 50, 280, 80));

    // A constant change asks for layout; a deactivated constraint stays owned.
    h[0]->setConstant(20);
    EXPECT_TRUE(parent->needsLayout());
    parent->layoutIfNeeded();
    EXPECT_EQ(pinned->frame().x(), 20);
    std::weak_ptr<LayoutConstraint> weak = v[0];
    LayoutConstraint::deactivateConstraints(v);
    v.clear();
    EXPECT_NE(weak.lock(), nullptr);
}

TEST(View, LayoutRunsOnlyWhenNeeded)
{
    struct Counting : View {
        int passes = 0;
        void layoutSubviews() override { ++passes; }
    };
    auto parent = std::make_shared<Counting>();
    auto child = std::make_shared<Counting>();
    parent->addSubview(child);
    parent->layoutIfNeeded();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->passes, 1);
    EXPECT_EQ(child->passes, 1);
    child->setNeedsLayout();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->passes, 1);
    EXPECT_EQ(child->passes, 2);
}

TEST(View, WindowTapReachesTheNearestRecognizer)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto holder = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto leaf = std::make_shared<View>(Rect(10, 10, 20, 20));
    window->addSubview(holder);
    holder->addSubview(leaf);
    auto tap = std::make_shared<TapGestureRecognizer>();
    Point where;
    int taps = 0;
    tap->addTarget([&](GestureRecognizer& r) {
        ++taps;
        where = r.locationInView(r.view().get());
    });
    holder->addGestureRecognizer(tap);
    EXPECT_TRUE(window->tapAt({15, 15}));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(where, (Point{15, 15}));
    tap->setEnabled(false);
    EXPECT_FALSE(window->tapAt({15, 15}));
}
