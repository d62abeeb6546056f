#include "ui/widgets/ProgressViewController.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace orvanta;
using platform::MainQueue;

namespace {

struct Overlay {
    std::shared_ptr<ui::View> host = std::make_shared<ui::View>(ui::Rect { 0, 0, 800, 600 });
    std::vector<std::string> events;
    std::shared_ptr<ProgressViewController> controller;

    Overlay()
    {
        controller = ProgressViewController::progressIndicatorForView(host, "Downloading", [this] {
            events.push_back(controller->view()->superview() ? "cancel while shown" : "cancel after removal");
        });
    }
};

}  // namespace

TEST(ProgressViewControllerTest, InvisibleForHalfASecondThenDimsAndFadesThePanelIn)
{
    Overlay overlay;
    auto view = overlay.controller->view();
    EXPECT_EQ(view->superview(), overlay.host);
    EXPECT_EQ(view->frame(), overlay.host->frame());
    EXPECT_EQ(overlay.controller->titleLabel()->text(), "Downloading");
    EXPECT_TRUE(overlay.controller->enclosingView()->isHidden());
    EXPECT_DOUBLE_EQ(view->backgroundColor()->alpha, 0);

    MainQueue::main().advance(0.49);
    EXPECT_TRUE(overlay.controller->enclosingView()->isHidden());

    MainQueue::main().advance(0.01);
    EXPECT_DOUBLE_EQ(view->backgroundColor()->alpha, 0.5);
    EXPECT_FALSE(overlay.controller->enclosingView()->isHidden());
    EXPECT_DOUBLE_EQ(overlay.controller->enclosingView()->alpha(), 1.0);
    auto fade = ui::Animation::last();
    ASSERT_TRUE(fade.has_value());
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
}

TEST(ProgressViewControllerTest, ATransferEndingSoonerShowsNothing)
{
    Overlay overlay;
    overlay.controller->view()->removeFromSuperview();
    std::weak_ptr<ProgressViewController> weak = overlay.controller;
    overlay.controller.reset();
    EXPECT_FALSE(weak.expired()) << "the delayed step keeps the controller alive";
    MainQueue::main().advance(1);
    EXPECT_TRUE(overlay.host->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

TEST(ProgressViewControllerTest, CancelRemovesTheOverlayBeforeRunningTheBlock)
{
    Overlay overlay;
    overlay.controller->cancelButton()->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    EXPECT_EQ(overlay.events, (std::vector<std::string> { "cancel after removal" }));
    EXPECT_TRUE(overlay.host->subviews().empty());

    overlay.controller->setProgress(50);
    EXPECT_FLOAT_EQ(overlay.controller->progressView()->progress(), 0.5f);
    overlay.controller->setProgress(100);
    EXPECT_FLOAT_EQ(overlay.controller->progressView()->progress(), 1.0f);
}
