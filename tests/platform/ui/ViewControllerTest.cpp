#include "platform/ui/ViewController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewControllerAnimatedTransitioning.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using orvanta::test::UiTestSupport;

namespace {

using Log = std::vector<std::string>;

class Recording : public ViewController {
public:
    Recording(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_.push_back(name_ + " didLoad"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " didDisappear"); }
    void traitCollectionDidChange(const TraitCollection&) override
    {
        log_.push_back(name_ + (traitCollection().horizontalSizeClass == SizeClass::Compact ? " compact" : " regular"));
    }

private:
    std::string name_;
    Log& log_;
};

struct Fixture : testing::Test {
    UiTestSupport ui;
    Log log;
    std::shared_ptr<Recording> make(const std::string& name) { return std::make_shared<Recording>(name, log); }
};

}  // namespace

TEST_F(Fixture, FullScreenPresentationOverAPresentedControllerAndBack)
{
    auto a = make("A");
    ui.show(a);
    EXPECT_EQ(log, (Log{"A didLoad", "A willAppear", "A didAppear"}));
    log.clear();

    auto b = make("B");
    bool presented = false;
    a->presentViewController(b, true, [&] { presented = true; });
    EXPECT_EQ(log, (Log{"B didLoad", "A willDisappear", "B willAppear"}));
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    ui.advance(ViewController::modalTransitionDuration - 0.01);
    EXPECT_FALSE(presented);
    ui.advance(0.01);
    EXPECT_TRUE(presented);
    EXPECT_EQ(log, (Log{"B didLoad", "A willDisappear", "B willAppear", "B didAppear", "A didDisappear"}));
    EXPECT_EQ(a->view()->window(), nullptr);  // covered, out of the window
    log.clear();

    auto c = make("C");
    b->presentViewController(c, false);
    ui.runUntilIdle();
    EXPECT_EQ(log, (Log{"C didLoad", "B willDisappear", "C willAppear", "C didAppear", "B didDisappear"}));
    log.clear();

    c->dismissViewController(true);  // C dismisses itself through B
    ui.advance(ViewController::modalTransitionDuration);
    EXPECT_EQ(log, (Log{"C willDisappear", "B willAppear", "B didAppear", "C didDisappear"}));
    EXPECT_EQ(b->presentedViewController(), nullptr);
    log.clear();

    bool dismissed = false;
    a->dismissViewController(false, [&] { dismissed = true; });
    // Without animation the dismissal is over at once; only the completion waits.
    EXPECT_EQ(log, (Log{"B willDisappear", "A willAppear", "A didAppear", "B didDisappear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_FALSE(dismissed);
    ui.runUntilIdle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, (Log{"B willDisappear", "A willAppear", "A didAppear", "B didDisappear"}));
    EXPECT_EQ(a->view()->window(), ui.window());
}

TEST_F(Fixture, PopoverLeavesThePresenterAloneAndOnlyOnePresentationAtATime)
{
    auto a = make("A");
    ui.show(a);
    log.clear();
    auto pop = make("P");
    pop->setModalPresentationStyle(ModalPresentationStyle::Popover);
    pop->popoverPresentationController()->setSourceView(a->view());
    pop->popoverPresentationController()->setSourceRect(Rect(100, 100, 40, 40));
    a->presentViewController(pop, true);
    ui.advance(0.3);
    EXPECT_EQ(log, (Log{"P didLoad", "P willAppear", "P didAppear"}));

    bool called = false;
    a->presentViewController(make("X"), false, [&] { called = true; });  // already presenting: ignored
    ui.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(a->presentedViewController(), pop);
    EXPECT_EQ(pop->view()->frame().y(), 140);  // below its anchor

    log.clear();
    a->dismissViewController(true);
    ui.advance(0.3);
    EXPECT_EQ(log, (Log{"P willDisappear", "P didDisappear"}));
}

// A request made while a presentation or dismissal runs is never dropped: it
// takes place, in the order asked, once that transition has ended, and a
// presentation goes over whatever shows then.
TEST_F(Fixture, RequestsDuringATransitionWaitForItsEnd)
{
    struct Case {
        const char* name;
        bool bShownFirst;       // B is up before the transition starts
        bool transitionPresents;  // the transition presents B (else dismisses it)
        const char* requestOn;  // "A" or "B": who is asked
        bool requestPresents;   // present C (else dismiss)
        const char* cPresenter; // who presents C in the end ("" for nobody)
        bool bShownAtEnd;
    };
    const Case cases[] = {
        { "present during a presentation", false, true, "A", true, "B", true },
        { "present during a dismissal", true, false, "A", true, "A", false },
        { "present on the controller going away", true, false, "B", true, "A", false },
        { "present on the controller coming in", false, true, "B", true, "B", true },
        { "dismiss during a presentation", false, true, "B", false, "", false },
        { "dismiss during a dismissal", true, false, "A", false, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = make("A");
        auto b = make("B");
        auto other = make("C");
        ui.show(a);
        if (c.bShownFirst) {
            a->presentViewController(b, false);
            ui.runUntilIdle();
        }
        if (c.transitionPresents)
            a->presentViewController(b, true);
        else
            a->dismissViewController(true);
        auto asked = std::string(c.requestOn) == "A" ? a : b;
        bool completed = false;
        if (c.requestPresents)
            asked->presentViewController(other, true, [&] { completed = true; });
        else
            asked->dismissViewController(true, [&] { completed = true; });
        EXPECT_FALSE(completed);
        EXPECT_FALSE(other->presentingViewController()) << "nothing more happens before the transition ends";
        ui.advance(1);
        ui.advance(1);
        EXPECT_TRUE(completed);
        auto cPresenter = other->presentingViewController();
        EXPECT_EQ(cPresenter ? (cPresenter == a ? "A" : "B") : "", std::string(c.cPresenter));
        EXPECT_EQ(b->presentingViewController() != nullptr, c.bShownAtEnd);
        a->dismissViewController(false);
        ui.runUntilIdle();
    }
}

TEST_F(Fixture, PresentingFromAChildUsesTheTopOfItsParentChain)
{
    auto root = make("R");
    auto child = make("C");
    ui.show(root);
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root);
    EXPECT_EQ(child->appearanceState(), AppearanceState::Appeared);
    log.clear();

    auto top = make("T");
    child->presentViewController(top, false);
    ui.runUntilIdle();
    EXPECT_EQ(top->presentingViewController(), root);
    EXPECT_EQ(child->presentedViewController(), top);
    EXPECT_EQ(log, (Log{"T didLoad", "R willDisappear", "C willDisappear", "T willAppear", "T didAppear",
                        "R didDisappear", "C didDisappear"}));
}

namespace {

class Slide : public ViewControllerAnimatedTransitioning {
public:
    explicit Slide(bool presenting) : presenting_(presenting) {}
    double transitionDuration(const TransitionContext*) const override { return 0.3; }
    void animateTransition(const std::shared_ptr<TransitionContext>& context) override
    {
        auto to = context->viewForKey(TransitionKey::To);
        auto from = context->viewForKey(TransitionKey::From);
        Rect f = context->containerView()->frame();
        if (presenting_) {
            to->setFrame(f.offsetBy(f.width(), 0));
            context->containerView()->addSubview(to);
        }
        Animation::animate(0.3, [&] {
            if (presenting_)
                to->setFrame(f);
            else
                from->setFrame(f.offsetBy(f.width(), 0));
        }, [context, from](bool) {
            if (from)
                from->removeFromSuperview();
            context->completeTransition(true);
        });
    }

private:
    bool presenting_;
};

struct SlideDelegate : ViewControllerTransitioningDelegate {
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
        const std::shared_ptr<ViewController>&) override
    {
        return std::make_shared<Slide>(true);
    }
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ViewController>&) override
    {
        return std::make_shared<Slide>(false);
    }
};

}  // namespace

TEST_F(Fixture, TransitioningDelegateAnimatorDecidesWhenPresentationEnds)
{
    auto a = make("A");
    ui.show(a);
    auto b = make("B");
    auto delegate = std::make_shared<SlideDelegate>();
    b->setTransitioningDelegate(delegate);
    bool done = false;
    a->presentViewController(b, true, [&] { done = true; });
    auto record = Animation::last();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->changed(*b->view(), AnimatedProperty::Frame));
    ui.advance(0.29);
    EXPECT_FALSE(done);
    ui.advance(0.01);
    EXPECT_TRUE(done);
    EXPECT_EQ(b->view()->frame(), ui.window()->bounds());

    log.clear();
    a->dismissViewController(true);
    EXPECT_EQ(a->view()->superview(), ui.window());  // uncovered under the leaving view
    ui.advance(0.3);
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(log, (Log{"B willDisappear", "A willAppear", "A didAppear", "B didDisappear"}));
}

TEST_F(Fixture, CrossDissolveBetweenChildrenCompletesAfterItsDuration)
{
    auto parent = make("P");
    ui.show(parent);
    auto first = make("1");
    parent->addChildViewController(first);
    parent->view()->addSubview(first->view());
    first->didMoveToParentViewController(parent);
    log.clear();

    auto second = make("2");
    parent->addChildViewController(second);
    bool finished = false;
    parent->transitionFromViewController(first, second, 0.2, AnimationOptions::TransitionCrossDissolve, nullptr,
        [&](bool ok) {
            finished = ok;
            first->removeFromParentViewController();
            second->didMoveToParentViewController(parent);
        });
    EXPECT_EQ(Animation::last()->options, AnimationOptions::TransitionCrossDissolve);
    EXPECT_DOUBLE_EQ(Animation::last()->duration, 0.2);
    EXPECT_EQ(second->view()->superview(), parent->view());
    ui.advance(0.19);
    EXPECT_FALSE(finished);
    EXPECT_EQ(first->view()->superview(), parent->view());
    ui.advance(0.01);
    EXPECT_TRUE(finished);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(parent->childViewControllers(), (std::vector<std::shared_ptr<ViewController>>{second}));
    EXPECT_EQ(log, (Log{"1 willDisappear", "2 didLoad", "2 willAppear", "1 didDisappear", "2 didAppear"}));

    EXPECT_THROW(parent->transitionFromViewController(second, make("stranger"), 0.2, 0, nullptr, nullptr),
        std::exception);
}

TEST_F(Fixture, SizeClassChangesReachTheWholeControllerTree)
{
    auto root = make("R");
    auto child = make("C");
    ui.show(root);
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    auto presented = make("P");
    root->presentViewController(presented, false);
    ui.runUntilIdle();
    log.clear();

    EXPECT_EQ(root->traitCollection().horizontalSizeClass, SizeClass::Regular);
    ui.window()->setSize({TraitCollection::compactWidthLimit - 1, 768});
    EXPECT_EQ(log, (Log{"R compact", "C compact", "P compact"}));
    log.clear();
    ui.window()->setSize({TraitCollection::compactWidthLimit - 100, 700});  // still compact: nothing
    EXPECT_TRUE(log.empty());
    ui.window()->setSize({TraitCollection::compactWidthLimit, 768});
    EXPECT_EQ(log, (Log{"R regular", "C regular", "P regular"}));
    EXPECT_EQ(presented->view()->frame().width(), TraitCollection::compactWidthLimit);
}

TEST_F(Fixture, FirstResponderMovesBetweenFieldsAndLeavesWithTheWindow)
{
    auto root = make("R");
    ui.show(root);
    auto first = std::make_shared<TextField>();
    auto second = std::make_shared<TextField>();
    auto loose = std::make_shared<TextField>();
    root->view()->addSubview(first);
    root->view()->addSubview(second);
    Log events;
    first->addTarget([&](Control&) { events.push_back("first ended"); }, ControlEvents::EditingDidEnd);
    second->addTarget([&](Control&) { events.push_back("second began"); }, ControlEvents::EditingDidBegin);

    EXPECT_FALSE(loose->becomeFirstResponder());  // not in a window
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_EQ(Responder::currentFirstResponder(), second);
    EXPECT_EQ(events, (Log{"first ended", "second began"}));

    second->insertText("héllo");
    second->deleteBackward();
    second->deleteBackward();
    EXPECT_EQ(second->text(), "hél");
    second->removeFromSuperview();
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}

// A popover stands clear of the window's sides (8 points) wherever its anchor
// is, as far as it fits; one as wide as the window fills it.
TEST(ViewControllerPopover, KeepsClearOfTheWindowSides)
{
    struct Case {
        const char* name;
        double windowWidth;
        double anchorX;
        double x;
        double width;
    };
    const Case cases[] = {
        { "anchor at the right side", 420, 380, 420 - 8 - 320, 320 },
        { "anchor at the left side", 420, 0, 8, 320 },
        { "anchor in the middle", 1280, 620, 640 - 160, 320 },
        { "a little room", 330, 300, 5, 320 },
        { "no room", 300, 260, 0, 300 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiTestSupport ui(Size { c.windowWidth, 768 });
        auto screen = std::make_shared<ViewController>();
        ui.show(screen);
        auto pop = std::make_shared<ViewController>();
        pop->setModalPresentationStyle(ModalPresentationStyle::Popover);
        pop->setPreferredContentSize({ 320, 300 });
        pop->popoverPresentationController()->setSourceView(screen->view());
        pop->popoverPresentationController()->setSourceRect(Rect(c.anchorX, 0, 40, 40));
        screen->presentViewController(pop, false);
        ui.runUntilIdle();
        EXPECT_DOUBLE_EQ(pop->view()->frame().x(), c.x);
        EXPECT_DOUBLE_EQ(pop->view()->frame().width(), c.width);
    }
}
