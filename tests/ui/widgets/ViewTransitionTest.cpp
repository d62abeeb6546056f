#include "ui/widgets/ViewTransition.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/widgets/AnimationController.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

struct SlideFixture : testing::Test {
    orvanta::test::UiTestSupport ui;
    std::shared_ptr<HomePanelSwitcher> home = std::make_shared<HomePanelSwitcher>();
    std::shared_ptr<ui::ViewController> document = std::make_shared<ui::ViewController>();

    SlideFixture() { ui.show(home); }

    // The frames the latest slide moved this view between.
    static std::pair<ui::Rect, ui::Rect> slid(const std::shared_ptr<ui::View>& view)
    {
        auto record = ui::Animation::last("animate");
        EXPECT_TRUE(record);
        if (record) {
            EXPECT_DOUBLE_EQ(record->duration, StandardAnimationDuration);
            for (const auto& change : record->changes) {
                if (change.view.lock() == view && change.property == ui::AnimatedProperty::Frame)
                    return {std::get<ui::Rect>(change.from), std::get<ui::Rect>(change.to)};
            }
        }
        ADD_FAILURE() << "the view did not slide";
        return {};
    }
};

}  // namespace

TEST(ViewTransitionTest, SuppliesASlideEachWay)
{
    auto transition = ViewTransition::viewTransition();
    auto in = std::dynamic_pointer_cast<AnimationController>(
        transition->animationControllerForPresentedController(nullptr, nullptr, nullptr));
    auto out = std::dynamic_pointer_cast<AnimationController>(transition->animationControllerForDismissedController(nullptr));
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(in->presenting());
    EXPECT_FALSE(out->presenting());
    EXPECT_DOUBLE_EQ(in->transitionDuration(nullptr), 0.3);
}

TEST_F(SlideFixture, PresentedScreenEntersFromTheRightAndLeavesToTheRight)
{
    const ui::Rect screen(0, 0, 1024, 768);
    const ui::Rect offRight(1024, 0, 1024, 768);
    auto homeView = home->view();

    home->presentViewController(document);
    EXPECT_EQ(document->transitioningDelegate(), home->viewTransition());
    EXPECT_EQ(slid(document->view()), std::make_pair(offRight, screen));
    EXPECT_EQ(home->presentedViewController(), document);
    EXPECT_TRUE(document->isBeingPresented());
    ui.advance(0.29);
    EXPECT_TRUE(document->isBeingPresented());
    ui.advance(0.01);
    EXPECT_FALSE(document->isBeingPresented());
    EXPECT_EQ(document->view()->frame(), screen);
    EXPECT_EQ(homeView->superview(), nullptr);
    EXPECT_TRUE(homeView->isHidden());

    bool dismissed = false;
    document->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_EQ(slid(document->view()), std::make_pair(screen, offRight));
    EXPECT_EQ(homeView->frame(), screen);
    EXPECT_FALSE(homeView->isHidden());
    ui.advance(0.3);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(homeView->superview(), ui.window());
    EXPECT_EQ(homeView->frame(), screen);
    EXPECT_EQ(document->viewIfLoaded()->superview(), nullptr);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}

TEST_F(SlideFixture, EachPresentationGetsAFreshTransitionKeptByTheSwitcher)
{
    home->presentViewController(document);
    std::weak_ptr<ViewTransition> first = home->viewTransition();
    ui.advance(0.3);
    document->dismissViewController(true);
    ui.advance(0.3);
    home->presentViewController(std::make_shared<ui::ViewController>());
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(home->viewTransition());
}
