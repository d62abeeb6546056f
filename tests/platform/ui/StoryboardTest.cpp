#include "platform/ui/Storyboard.h"

#include "platform/ui/Nib.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class Panel : public ViewController {
public:
    std::string className() const override { return "Panel"; }
};

class Host : public ViewController {
public:
    std::vector<std::string> prepared;
    std::vector<std::shared_ptr<ViewController>> destinations;
    std::shared_ptr<View> slot;
    bool loadedBeforeEmbed = false;

    void viewDidLoad() override { loadedBeforeEmbed = destinations.empty(); }
    void prepareForSegue(StoryboardSegue& segue, const Sender& sender) override
    {
        prepared.push_back(segue.identifier() + (sender.has_value() ? "+sender" : ""));
        destinations.push_back(segue.destinationViewController());
    }
};

struct StoryboardFixture : testing::Test {
    orvanta::test::UiTestSupport ui;

    StoryboardFixture()
    {
        SegueTemplate embed{"embed", SegueKind::Embed, "panel", [](ViewController& source) {
                                return static_cast<Host&>(source).slot;
                            }, {}, {}};
        SegueTemplate panel{"recent", SegueKind::Custom, "panel", {}, {}, {}};
        SegueTemplate modal{"modal", SegueKind::Present, "panel", {}, {}, {}};
        StoryboardDefinition definition;
        definition.initialScene = "host";
        definition.scenes["host"] = StoryboardScene::of<Host>([](Host& host) {
            auto root = std::make_shared<View>(Rect(0, 0, 300, 200));
            host.slot = std::make_shared<View>(Rect(10, 10, 100, 50));
            root->addSubview(host.slot);
            return root;
        }, {embed, panel, modal});
        definition.scenes["panel"] = StoryboardScene::of<Panel>();
        Storyboard::registerStoryboard("test", std::move(definition));
    }
    ~StoryboardFixture() override { Storyboard::unregisterStoryboard("test"); }
};

}  // namespace

TEST_F(StoryboardFixture, EmbedSegueRunsWhileTheViewLoads)
{
    auto host = std::dynamic_pointer_cast<Host>(Storyboard::storyboardWithName("test")->instantiateInitialViewController());
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->prepared.empty());  // nothing before the view is asked for
    host->view();
    EXPECT_EQ(host->prepared, std::vector<std::string>{"embed"});
    EXPECT_FALSE(host->loadedBeforeEmbed);
    auto child = host->destinations.at(0);
    EXPECT_EQ(child->parentViewController(), host);
    EXPECT_EQ(child->view()->superview(), host->slot);
    EXPECT_EQ(child->view()->frame(), Rect(0, 0, 100, 50));
}

TEST_F(StoryboardFixture, EverySegueMakesAFreshDestinationAndCustomOnesShowNothing)
{
    auto host = std::dynamic_pointer_cast<Host>(Storyboard::storyboardWithName("test")->instantiateInitialViewController());
    ui.show(host);
    host->performSegueWithIdentifier("recent", Sender{});
    host->performSegueWithIdentifier("recent", Sender{std::string("button")});
    ASSERT_EQ(host->destinations.size(), 3u);
    EXPECT_NE(host->destinations[1], host->destinations[2]);
    EXPECT_EQ(host->prepared[2], "recent+sender");
    EXPECT_EQ(host->destinations[1]->parentViewController(), nullptr);
    EXPECT_FALSE(host->destinations[1]->isViewLoaded());

    host->performSegueWithIdentifier("modal", Sender{});
    ui.advance(0.3);
    EXPECT_EQ(host->presentedViewController(), host->destinations[3]);
    EXPECT_THROW(host->performSegueWithIdentifier("nope", Sender{}), std::exception);
    EXPECT_THROW(Storyboard::storyboardWithName("test")->instantiateViewControllerWithIdentifier("nope"), std::exception);
    EXPECT_THROW(Storyboard::storyboardWithName("missing"), std::exception);
}

TEST_F(StoryboardFixture, UnwindFindsTheControllerUpThePresentationChain)
{
    auto host = std::dynamic_pointer_cast<Host>(Storyboard::storyboardWithName("test")->instantiateInitialViewController());
    ui.show(host);
    int unwound = 0;
    host->addUnwindAction("back", [&](StoryboardSegue& segue) {
        ++unwound;
        EXPECT_EQ(segue.destinationViewController(), host);
    });
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    host->presentViewController(first, false);
    ui.runUntilIdle();
    first->presentViewController(second, false);
    ui.runUntilIdle();

    EXPECT_FALSE(second->unwindToAction("elsewhere", Sender{}));
    EXPECT_TRUE(second->unwindToAction("back", Sender{}));
    EXPECT_EQ(unwound, 1);
    ui.advance(0.3);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
}

TEST(Nib, LoadsTheOwnersViewAndOutlets)
{
    struct Owner : ViewController {
        Owner() : ViewController("Overlay") {}
        std::weak_ptr<View> panel;
    };
    Nib::registerNib("Overlay", [](ViewController* owner) {
        auto root = std::make_shared<View>();
        auto panel = std::make_shared<View>();
        root->addSubview(panel);
        static_cast<Owner*>(owner)->panel = panel;
        return root;
    });
    auto owner = std::make_shared<Owner>();
    auto root = owner->view();
    EXPECT_EQ(root->subviews().at(0), owner->panel.lock());
    Nib::unregisterNib("Overlay");
    EXPECT_THROW(std::make_shared<Owner>()->view(), std::exception);
}
