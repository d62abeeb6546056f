#include "platform/ui/Window.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <gtest/gtest.h>

namespace {

using ui::Point;
using ui::Rect;
using ui::ScrollAxis;

// A page that scrolls up and down, holding a strip that scrolls only sideways
// and a row that takes left and right swipes, as the browser's rows do.
class WindowScrollTest : public testing::Test {
protected:
    WindowScrollTest()
    {
        page->setFrame(Rect(0, 0, 800, 600));
        page->setContentSize({ 800, 2000 });
        strip->setFrame(Rect(0, 0, 800, 200));
        strip->setContentSize({ 3000, 200 });
        row->setFrame(Rect(0, 300, 800, 50));
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
        swipe->setDirection(ui::SwipeDirection::Left);
        row->addGestureRecognizer(swipe);
        page->addSubview(strip);
        page->addSubview(row);
        window->addSubview(page);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 800, 600));
    std::shared_ptr<ui::ScrollView> page = std::make_shared<ui::ScrollView>();
    std::shared_ptr<ui::ScrollView> strip = std::make_shared<ui::ScrollView>();
    std::shared_ptr<ui::View> row = std::make_shared<ui::View>();
};

}  // namespace

TEST_F(WindowScrollTest, EachStepGoesToTheInnermostViewThatMovesThatWay)
{
    struct Case {
        const char* what;
        Point at;
        double dx, dy;
        Point page, strip;
    };
    const Case cases[] = {
        { "sideways on the strip", { 100, 100 }, 150, 0, { 0, 0 }, { 150, 0 } },
        { "upright on the strip scrolls the page", { 100, 100 }, 0, 150, { 0, 150 }, { 0, 0 } },
        { "upright on the row", { 100, 320 }, 0, 150, { 0, 150 }, { 0, 0 } },
        { "sideways where nothing moves sideways", { 100, 320 }, 150, 0, { 0, 0 }, { 0, 0 } },
        { "kept within reach", { 100, 100 }, -50, 0, { 0, 0 }, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page->setContentOffset({ 0, 0 });
        strip->setContentOffset({ 0, 0 });
        EXPECT_TRUE(window->scrollAt(c.at, c.dx, c.dy));
        EXPECT_EQ(page->contentOffset(), c.page);
        EXPECT_EQ(strip->contentOffset(), c.strip);
    }

    // A strip on its own takes an upright wheel as sideways.
    page->setScrollEnabled(false);
    strip->setContentOffset({ 0, 0 });
    EXPECT_TRUE(window->scrollAt({ 100, 100 }, 0, 150));
    EXPECT_EQ(strip->contentOffset(), (Point { 150, 0 }));
    EXPECT_FALSE(window->scrollAt({ 100, 320 }, 0, 150)) << "nothing enabled scrolls there";
}

TEST_F(WindowScrollTest, ASidewaysDragSwipesOnlyWhereNoScrollViewTakesIt)
{
    EXPECT_TRUE(window->sidewaysDragIsSwipe({ 100, 320 })) << "a row keeps its swipe";
    EXPECT_FALSE(window->sidewaysDragIsSwipe({ 100, 100 })) << "the strip moves";
    EXPECT_TRUE(window->sidewaysDragIsSwipe({ 100, 500 })) << "nothing moves sideways there";
    EXPECT_EQ(window->scrollViewAt({ 100, 100 }, ScrollAxis::Horizontal), strip);
    EXPECT_EQ(window->scrollViewAt({ 100, 100 }, ScrollAxis::Vertical), page);
    EXPECT_EQ(window->scrollViewAt({ 100, 500 }, ScrollAxis::Horizontal), page) << "else the innermost";
}
