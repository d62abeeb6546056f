#include "ui/home/HomeViewController.h"

#include "records/RecordsFixture.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/HomeScenes.h"
#include "ui/home/Switchable.h"
#include "ui/widgets/ViewTransition.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

#include "services/helpdesk/HelpCenterArticle.h"

#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace orvanta;
using namespace orvanta::test;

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

const ui::Size Regular { 1024, 768 };
const ui::Size Compact { 390, 844 };
const ui::Size CompactRotated { 568, 320 };

class HomeViewControllerTest : public RecordsFixture {
protected:
    HomeViewControllerTest()
    {
        TestPanel::made.clear();
        ui::StoryboardDefinition definition;
        for (std::string kind : { "explore", "recent", "create" }) {
            ui::StoryboardScene scene;
            scene.makeController = [kind] { return std::make_shared<TestPanel>(kind); };
            definition.scenes[kind] = scene;
        }
        HomeScenes::addTo(definition);
        ui::Storyboard::registerStoryboard("homeTest", std::move(definition));
        ui::Animation::clearHistory();
    }
    ~HomeViewControllerTest() override
    {
        ui::Storyboard::unregisterStoryboard("homeTest");
        ui::Storyboard::unregisterStoryboard(HomeViewController::SupportStoryboard);
    }

    // The home screen as the window's root, at this size.
    void start(ui::Size size = Regular)
    {
        window->setSize(size);
        home = std::dynamic_pointer_cast<HomeViewController>(
            ui::Storyboard::storyboardWithName("homeTest")->instantiateInitialViewController());
        ASSERT_TRUE(home);
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        settle(0);
    }

    void settle(double seconds)
    {
        platform::MainQueue::main().runUntilIdle();
        if (seconds > 0)
            platform::MainQueue::main().advance(seconds);
        window->layoutIfNeeded();
    }

    void resize(ui::Size size)
    {
        window->setSize(size);
        window->layoutIfNeeded();
    }

    std::shared_ptr<ui::View> find(const std::string& identifier, const std::shared_ptr<ui::View>& from = nullptr)
    {
        auto view = from ? from : std::static_pointer_cast<ui::View>(window);
        if (view->accessibilityIdentifier() == identifier)
            return view;
        for (const auto& sub : view->subviews())
            if (auto found = find(identifier, sub))
                return found;
        return nullptr;
    }

    void tap(const std::string& identifier)
    {
        auto view = find(identifier);
        ASSERT_TRUE(view) << identifier;
        auto b = view->bounds();
        ASSERT_TRUE(window->tapAt(view->convertPointToView({ b.midX(), b.midY() }, nullptr))) << identifier;
    }

    std::string shownPanel() const
    {
        auto container = home->container();
        if (container->childViewControllers().empty())
            return "-";
        auto panel = std::dynamic_pointer_cast<TestPanel>(container->childViewControllers().front());
        return panel ? panel->name : "?";
    }

    std::string selection() const
    {
        std::string out;
        for (const auto& [name, button] : { std::pair { "documents", home->myDocumentsButton },
                 std::pair { "recent", home->recentButton }, std::pair { "create", home->createButton } })
            if (button.lock()->isSelected())
                out += (out.empty() ? "" : " ") + std::string(name);
        return out;
    }

    double menuX() { return find("menuView")->frame().x(); }
    std::shared_ptr<ui::View> panelArea() { return home->container()->view(); }

    std::shared_ptr<vexo::VEXODocumentViewController> documentScreen() const
    {
        return std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(home->presentedViewController());
    }

    std::shared_ptr<HomeViewController> home;
};

}  // namespace

TEST_F(HomeViewControllerTest, StartsWithTheDocumentsPanelShownAtOnceAndItsButtonSelected)
{
    start();
    EXPECT_EQ(shownPanel(), "explore#1");
    EXPECT_EQ(selection(), "documents");
    EXPECT_EQ(home->container()->menuControl(), home);
    EXPECT_GE(home->statusBarAppearanceUpdateCount(), 1);
    EXPECT_EQ(home->preferredStatusBarStyle(), ui::StatusBarStyle::Default);
    EXPECT_FALSE(ui::Animation::last("transition")) << "the first panel comes without a cross-dissolve";
    EXPECT_TRUE(home->canPerformUnwindSegueAction("vexo_unwindAction:", *home, {}));
}

TEST_F(HomeViewControllerTest, PanelButtonsSelectOneButtonAndSwitchPanels)
{
    start();
    struct Step {
        const char* button;
        const char* selection;
        const char* panel;
    };
    const Step steps[] = {
        { "recentButton", "recent", "recent#1" },
        { "createButton", "create", "create#1" },
        { "createButton", "create", "create#1" },  // the panel that shows: no fresh one
        { "myDocumentsButton", "documents", "explore#2" },
        { "recentButton", "recent", "recent#2" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        tap(step.button);
        settle(0.2);
        EXPECT_EQ(selection(), step.selection);
        EXPECT_EQ(shownPanel(), step.panel);
    }
}

TEST_F(HomeViewControllerTest, TheSelectedButtonAfterAPushShowsAFreshPanel)
{
    start();
    home->container()->requestChild(std::make_shared<TestPanel>("preview"));
    settle(0.2);
    ASSERT_TRUE(home->container()->pushedChild());

    tap("myDocumentsButton");
    EXPECT_FALSE(home->container()->pushedChild()) << "the pushed child goes at once";
    settle(0.2);
    EXPECT_EQ(shownPanel(), "explore#2");
}

TEST_F(HomeViewControllerTest, RegularWidthKeepsTheMenuBesideThePanelsAndIgnoresTheDrawer)
{
    start(Regular);
    EXPECT_EQ(menuX(), 0);
    EXPECT_EQ(find("panelArea")->frame(), ui::Rect(HomeScenes::MenuWidth, 0, Regular.width - HomeScenes::MenuWidth, Regular.height));

    home->menuIn();
    EXPECT_FALSE(home->menuPresent());
    EXPECT_FALSE(home->greyOut());
    EXPECT_FALSE(home->menuAnimating());
    home->menuOut();
    settle(0.3);
    EXPECT_EQ(menuX(), 0);
}

TEST_F(HomeViewControllerTest, CompactWidthMenuIsADrawerOverThePanels)
{
    start(Compact);
    EXPECT_EQ(menuX(), -HomeScenes::MenuWidth) << "closed at start";
    EXPECT_EQ(find("panelArea")->frame(), ui::Rect(0, 0, Compact.width, Compact.height));

    home->menuIn();
    EXPECT_TRUE(home->menuPresent());
    EXPECT_TRUE(home->menuAnimating());
    auto greyOut = home->greyOut();
    ASSERT_TRUE(greyOut);
    EXPECT_EQ(greyOut->superview(), panelArea()) << "the grey-out covers the panels, not the menu";
    EXPECT_EQ(greyOut->backgroundColor(), ui::Color::white(0, 0.5));
    auto slide = ui::Animation::last("animate");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_TRUE(slide->changed(*find("menuView"), ui::AnimatedProperty::Frame));

    settle(0.3);
    EXPECT_FALSE(home->menuAnimating());
    EXPECT_EQ(menuX(), 0);
    EXPECT_EQ(greyOut->frame(), panelArea()->bounds());

    // A second menuIn replaces the grey-out and leaves the menu open.
    home->menuIn();
    settle(0.3);
    EXPECT_NE(home->greyOut(), greyOut);
    EXPECT_EQ(greyOut->superview(), nullptr);
    EXPECT_EQ(menuX(), 0);

    // Tapping the grey-out beside the open menu closes the menu.
    ASSERT_TRUE(window->tapAt({ Compact.width - 20, Compact.height / 2 }));
    EXPECT_FALSE(home->menuPresent());
    EXPECT_FALSE(home->greyOut());
    EXPECT_FALSE(find("greyOut"));
    settle(0.3);
    EXPECT_EQ(menuX(), -HomeScenes::MenuWidth);

    home->menuOut();
    settle(0.3);
    EXPECT_FALSE(home->menuPresent());
    EXPECT_EQ(menuX(), -HomeScenes::MenuWidth);
}

TEST_F(HomeViewControllerTest, ChoosingAPanelInCompactWidthClosesTheMenu)
{
    start(Compact);
    for (const char* button : { "recentButton", "recentButton" }) {
        SCOPED_TRACE(button);
        home->menuIn();
        settle(0.3);
        tap(button);
        EXPECT_FALSE(home->menuPresent());
        settle(0.3);
        EXPECT_EQ(menuX(), -HomeScenes::MenuWidth);
        EXPECT_EQ(shownPanel(), "recent#1");
    }
}

TEST_F(HomeViewControllerTest, LayoutPassesKeepTheMenuWhereItIsButLeaveASlideAlone)
{
    start(Compact);
    home->menuIn();
    settle(0.3);
    resize(CompactRotated);
    EXPECT_EQ(menuX(), 0) << "an open menu stays open on rotation";

    home->menuOut();
    // Mid-slide, a layout pass must not jump the menu back to where it was.
    home->menuPosition.lock()->setConstant(-100);
    home->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(menuX(), -100);
    settle(0.3);

    resize(Compact);
    EXPECT_EQ(menuX(), -HomeScenes::MenuWidth) << "a closed menu stays closed on rotation";
}

TEST_F(HomeViewControllerTest, GoingRegularWithTheMenuOpenDropsTheGreyOutOnly)
{
    start(Compact);
    home->menuIn();
    settle(0.3);
    resize(Regular);
    EXPECT_FALSE(home->greyOut());
    EXPECT_FALSE(find("greyOut"));
    EXPECT_TRUE(home->menuPresent());
    EXPECT_EQ(menuX(), 0);

    resize(Compact);
    EXPECT_EQ(menuX(), 0) << "back in compact width the menu shows open, without a grey-out";
    EXPECT_FALSE(home->greyOut());
    tap("createButton");
    settle(0.3);
    EXPECT_FALSE(home->menuPresent());
    EXPECT_EQ(menuX(), -HomeScenes::MenuWidth);
}

TEST_F(HomeViewControllerTest, SupportButtonTakesItsHeightFromTheGuideButton)
{
    start();
    EXPECT_TRUE(home->supportButtonEqualsHeightConstraint.lock()->isActive());
    EXPECT_FALSE(home->supportButtonConstantHeightConstraint.lock()->isActive());
    EXPECT_EQ(find("supportButton")->frame().height(), find("userGuideButton")->frame().height());
    EXPECT_GT(find("supportButton")->frame().y(), find("userGuideButton")->frame().maxY());
}

TEST_F(HomeViewControllerTest, AGuideOpensInTheDocumentScreenWithTheSlideAndUnwindsHome)
{
    start(Compact);
    home->menuIn();
    settle(0.3);

    tap("gettingStartedButton");
    EXPECT_FALSE(documentScreen()) << "nothing shows before the working copy is ready";
    settle(0);
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transitioningDelegate(), home->viewTransition());
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewTransition>(screen->transitioningDelegate()));
    auto record = database()->recentFiles().front();
    EXPECT_EQ(platform::Path::lastPathComponent(record->displayPath()), "Getting Started.pdf");
    EXPECT_TRUE(record->isReadonly());
    EXPECT_EQ(selection(), "documents") << "a guide changes no panel button";
    EXPECT_EQ(shownPanel(), "explore#1");

    settle(0.3);
    screen->done();
    settle(0.3);
    EXPECT_FALSE(home->presentedViewController()) << "the document screen unwinds to the home screen";
    EXPECT_TRUE(home->menuPresent()) << "the menu is still open under it";
    EXPECT_EQ(menuX(), 0);

    tap("gettingStartedButton");
    settle(0);
    ASSERT_TRUE(documentScreen()) << "a second tap opens the guide again";
    EXPECT_EQ(database()->recentFiles().size(), 1u);
    EXPECT_EQ(database()->recentFiles().front(), record) << "the same record every time";
}

TEST_F(HomeViewControllerTest, EachGuideButtonOpensItsOwnGuide)
{
    start();
    tap("userGuideButton");
    settle(0.3);
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(platform::Path::lastPathComponent(screen->session()->fileState()->displayPath()), "User Guide.pdf");
}

TEST_F(HomeViewControllerTest, AGuideWhoseWorkingCopyFailsOpensNothing)
{
    start();
    home->openTemplateFile("No Such Guide.pdf");
    settle(0.3);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(home->viewTransition());
}

TEST_F(HomeViewControllerTest, SupportPresentsTheSupportScreenWhenItExistsAndLeavesTheMenuOpen)
{
    start(Compact);
    home->menuIn();
    settle(0.3);
    tap("supportButton");
    settle(0.3);
    EXPECT_FALSE(home->presentedViewController()) << "no support screen yet: nothing happens";

    ui::StoryboardDefinition support;
    support.initialScene = "support";
    support.scenes["support"].makeController = [] { return std::make_shared<TestPanel>("support"); };
    ui::Storyboard::registerStoryboard(HomeViewController::SupportStoryboard, std::move(support));
    tap("supportButton");
    settle(0.3);
    auto presented = std::dynamic_pointer_cast<TestPanel>(home->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->name, "support#1");
    EXPECT_FALSE(presented->transitioningDelegate());
    EXPECT_TRUE(home->menuPresent());
    EXPECT_EQ(selection(), "documents");
}

TEST_F(HomeViewControllerTest, TheLogoDoesNothing)
{
    start();
    tap("logoButton");
    settle(0.3);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_EQ(selection(), "documents");
    EXPECT_EQ(shownPanel(), "explore#1");
}

TEST_F(HomeViewControllerTest, TheHelpArticlesSendTheUserOnlyToMenuEntriesThatExist)
{
    start();
    std::set<std::string> titles;
    std::function<void(const std::shared_ptr<ui::View>&)> collect = [&](const std::shared_ptr<ui::View>& view) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && button->currentTitle())
            titles.insert(*button->currentTitle());
        for (const auto& sub : view->subviews())
            collect(sub);
    };
    collect(home->view());

    auto articles = services::helpdesk::HelpCenterArticle::localArticles();
    ASSERT_FALSE(articles.empty());
    const std::regex mention("(?:Choose|under) ((?:[A-Z][a-z]+ ?)+?)(?: in the side menu|,)");
    int mentions = 0;
    for (const auto& article : articles) {
        for (std::sregex_iterator at(article.body.begin(), article.body.end(), mention), end; at != end; ++at) {
            ++mentions;
            EXPECT_TRUE(titles.count((*at)[1].str())) << article.title << ": no menu entry is called " << (*at)[1];
        }
    }
    EXPECT_GE(mentions, 3);
}
