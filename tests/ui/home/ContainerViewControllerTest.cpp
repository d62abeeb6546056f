#include "ui/home/ContainerViewController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "support/UiTestSupport.h"
#include "ui/home/HomeMenuControl.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/Switchable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace orvanta;

namespace {

// A panel that names itself by kind and instance ("recent#2"), so a test sees
// whether a panel was made afresh.
class TestPanel : public ui::ViewController, public Switchable {
public:
    static inline std::map<std::string, int> made;

    explicit TestPanel(std::string kind) : name(kind + "#" + std::to_string(++made[kind])) {}

    std::string name;
    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::weak_ptr<HomeMenuControl> menuControl_;

    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) override { menuControl_ = menuControl; }
};

// A pushed child without a menu button, like the preview.
class TestCover : public TestPanel {
public:
    TestCover() : TestPanel("doc") {}
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) override
    {
        Switchable::setMenuControl(menuControl);
    }
};

class RecordingSwitcher : public HomePanelSwitcher {
public:
    std::vector<std::string> shown;
    void transitioningToChild(const std::shared_ptr<ui::ViewController>& child) override
    {
        shown.push_back(std::dynamic_pointer_cast<TestPanel>(child)->name);
        HomePanelSwitcher::transitioningToChild(child);
    }
};

class Menu : public HomeMenuControl {
public:
    void menuIn() override {}
    void menuOut() override {}
};

std::string nameOf(const std::shared_ptr<ui::ViewController>& controller)
{
    return controller ? std::dynamic_pointer_cast<TestPanel>(controller)->name : "-";
}

template <class Items, class Name>
std::string join(const Items& items, Name name)
{
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " ") + name(item);
    return out;
}

struct ContainerFixture : testing::Test {
    orvanta::test::UiTestSupport ui;
    std::shared_ptr<RecordingSwitcher> container;
    std::shared_ptr<Menu> menu = std::make_shared<Menu>();

    ContainerFixture()
    {
        TestPanel::made.clear();
        ui::StoryboardDefinition definition;
        definition.initialScene = "home";
        std::vector<ui::SegueTemplate> segues;
        for (std::string kind : {"explore", "recent", "create"}) {
            ui::StoryboardScene scene;
            scene.makeController = [kind] { return std::make_shared<TestPanel>(kind); };
            definition.scenes[kind] = scene;
            segues.push_back({kind, ui::SegueKind::Custom, kind, {}, {}, {}});
        }
        definition.scenes["home"] = ui::StoryboardScene::of<RecordingSwitcher>({}, segues);
        ui::Storyboard::registerStoryboard("panels", std::move(definition));
        container = std::dynamic_pointer_cast<RecordingSwitcher>(
            ui::Storyboard::storyboardWithName("panels")->instantiateInitialViewController());
        container->setMenuControl(menu);
        ui.show(container);
    }
    ~ContainerFixture() override { ui::Storyboard::unregisterStoryboard("panels"); }

    // One word per step: a panel name requests that panel, "push" a fresh
    // covering child, "back" pops it, "tick" moves the clock 0.1 s and "wait"
    // 0.2 s, the length of one cross-dissolve.
    void run(const std::vector<std::string>& script)
    {
        for (const auto& step : script) {
            if (step == "push")
                container->requestChild(std::make_shared<TestCover>());
            else if (step == "back")
                container->backToLastSegue();
            else if (step == "tick")
                ui.advance(0.1);
            else if (step == "wait")
                ui.advance(0.2);
            else
                container->requestSegue(step);
            checkInvariants(step);
        }
    }

    void checkInvariants(const std::string& step)
    {
        SCOPED_TRACE("after " + step);
        EXPECT_FALSE(container->segueChild() && container->requestedChild());
        const auto& children = container->childViewControllers();
        ASSERT_LE(children.size(), 2u);
        if (children.size() == 2 && !container->busy()) {
            EXPECT_EQ(container->coveredChild(), children[0]);
            EXPECT_EQ(container->pushedChild(), children[1]);
        }
        if (!container->busy()) {
            EXPECT_EQ(container->view()->subviews().size(), std::min<std::size_t>(children.size(), 1));
        }
        for (const auto& view : container->view()->subviews())
            EXPECT_EQ(view->frame(), ui::Rect(0, 0, 1024, 768));
    }

    std::string children() const { return join(container->childViewControllers(), nameOf); }
    std::string onScreen() const
    {
        return join(container->view()->subviews(), [this](const std::shared_ptr<ui::View>& view) {
            for (const auto& child : container->childViewControllers()) {
                if (child->viewIfLoaded() == view)
                    return nameOf(child);
            }
            return std::string("?");
        });
    }
};

struct Case {
    const char* name;
    std::vector<std::string> script;
    std::string children;
    std::string onScreen;
    std::string shown;  // every child handed to transitioningToChild, in order
    int crossDissolves;
    bool busy = false;
};

const Case cases[] = {
    {"FirstPanelAppearsWithoutAnimation", {"explore"}, "explore#1", "explore#1", "explore#1", 0},
    {"LaterSwitchCrossDissolves", {"explore", "recent"}, "explore#1 recent#1", "explore#1 recent#1",
        "explore#1 recent#1", 1, true},
    {"LaterSwitchEndsAfterItsDuration", {"explore", "recent", "wait"}, "recent#1", "recent#1", "explore#1 recent#1", 1},
    {"RequestForTheShowingPanelIsDropped", {"explore", "explore", "wait"}, "explore#1", "explore#1", "explore#1", 0},
    {"RequestForTheWaitingPanelIsDropped", {"explore", "recent", "create", "create", "wait", "wait"}, "create#1",
        "create#1", "explore#1 recent#1 create#1", 2},
    {"ThreeRequestsDuringASwitchShowOnlyTheLast", {"explore", "recent", "create", "explore", "recent", "wait", "wait"},
        "recent#2", "recent#2", "explore#1 recent#1 recent#2", 2},
    {"PushCoversThePanel", {"explore", "push", "wait"}, "explore#1 doc#1", "doc#1", "explore#1 doc#1", 1},
    {"PanelRequestAfterPushReplacesTheWaitingPush", {"explore", "recent", "push", "create", "wait", "wait"},
        "create#1", "create#1", "explore#1 recent#1 create#1", 2},
    {"PushRequestReplacesTheWaitingPanel", {"explore", "recent", "create", "push", "wait", "wait"},
        "recent#1 doc#1", "doc#1", "explore#1 recent#1 doc#1", 2},
    {"PanelRequestWhileCoveredPopsAtOnce", {"explore", "push", "wait", "recent"}, "explore#1 recent#1",
        "explore#1 recent#1", "explore#1 doc#1 recent#1", 2, true},
    {"PanelRequestWhileCoveredEndsOnTheNewPanel", {"explore", "push", "wait", "recent", "wait"}, "recent#1",
        "recent#1", "explore#1 doc#1 recent#1", 2},
    {"CoveredPanelRequestedAgainIsMadeAfresh", {"explore", "push", "wait", "explore", "wait"}, "explore#2",
        "explore#2", "explore#1 doc#1 explore#2", 2},
    {"SamePanelAfterPushAndBackIsMadeAfresh", {"explore", "push", "wait", "back", "explore", "wait"}, "explore#2",
        "explore#2", "explore#1 doc#1 explore#2", 2},
    {"BackUncoversThePanelAtOnce", {"explore", "push", "wait", "back"}, "explore#1", "explore#1", "explore#1 doc#1", 1},
    {"BackWithNothingPushedDoesNothing", {"explore", "back", "wait"}, "explore#1", "explore#1", "explore#1", 0},
    {"BackBeforeAnyPanelDoesNothing", {"back"}, "", "", "", 0},
    {"BackDuringThePushWaitsForItsEnd", {"explore", "push", "tick", "back"}, "explore#1 doc#1",
        "explore#1 doc#1", "explore#1 doc#1", 1, true},
    {"BackDuringThePushIsDoneWhenItEnds", {"explore", "push", "tick", "back", "tick"}, "explore#1", "explore#1",
        "explore#1 doc#1", 1},
    {"BackDuringThePushThenPanelRequest", {"explore", "push", "tick", "back", "recent", "wait", "wait"}, "recent#1",
        "recent#1", "explore#1 doc#1 recent#1", 2},
    {"PushWhileCoveredReplacesTheEarlierChild", {"explore", "push", "wait", "push", "wait"}, "explore#1 doc#2",
        "doc#2", "explore#1 doc#1 doc#2", 2},
    {"PushDuringAPushReplacesTheEarlierChild", {"explore", "push", "push", "wait", "wait"}, "explore#1 doc#2",
        "doc#2", "explore#1 doc#1 doc#2", 2},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ContainerCases : public ContainerFixture, public testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(ContainerCases, EndsInTheExpectedState)
{
    const Case& c = GetParam();
    run(c.script);
    EXPECT_EQ(children(), c.children);
    EXPECT_EQ(onScreen(), c.onScreen);
    EXPECT_EQ(join(container->shown, [](const std::string& s) { return s; }), c.shown);
    EXPECT_EQ(container->busy(), c.busy);

    int crossDissolves = 0;
    for (const auto& record : ui::Animation::history()) {
        if (record.kind != "transition")
            continue;
        ++crossDissolves;
        EXPECT_DOUBLE_EQ(record.duration, 0.2);
        EXPECT_EQ(record.options, ui::AnimationOptions::TransitionCrossDissolve);
        EXPECT_EQ(record.options, 0x500000u);
    }
    EXPECT_EQ(crossDissolves, c.crossDissolves);
}

INSTANTIATE_TEST_SUITE_P(Requests, ContainerCases, testing::ValuesIn(cases),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(ContainerFixture, CoveredPanelStaysAChildWithoutItsView)
{
    run({"explore", "push", "wait"});
    auto covered = container->coveredChild();
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->parentViewController(), container);
    EXPECT_EQ(covered->view()->superview(), nullptr);
    run({"back"});
    EXPECT_EQ(covered->view()->superview(), container->view());
    EXPECT_EQ(container->pushedChild(), nullptr);
    EXPECT_EQ(container->coveredChild(), nullptr);
}

TEST_F(ContainerFixture, ReplacedPanelIsDroppedWhenTheSwitchEnds)
{
    run({"explore"});
    std::weak_ptr<ui::ViewController> first = container->childViewControllers().front();
    run({"recent", "tick"});
    EXPECT_FALSE(first.expired());
    run({"tick"});
    EXPECT_TRUE(first.expired());
}

TEST_F(ContainerFixture, SwitcherHandsItselfAndTheMenuOwnerToEveryChild)
{
    run({"explore"});
    auto panel = std::dynamic_pointer_cast<TestPanel>(container->childViewControllers().front());
    auto cover = std::make_shared<TestCover>();
    container->requestChild(cover);
    EXPECT_EQ(panel->switcher(), container);
    EXPECT_EQ(panel->menuControl_.lock(), menu);
    EXPECT_EQ(cover->switcher(), container);
    EXPECT_TRUE(cover->menuControl_.expired());
}
