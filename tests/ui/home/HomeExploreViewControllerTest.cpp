#include "ui/home/StandInPanels.h"
#include "ui/home/HomeExploreViewController.h"

#include "records/RecordsFixture.h"
#include "ui/browser/DeviceFilesTableViewController.h"
#include "ui/browser/DeviceFilesViewController.h"
#include "ui/home/ExploreScenes.h"
#include "ui/home/HomeMenuControl.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/HomeScenes.h"
#include "ui/home/HomeViewController.h"
#include "ui/home/Switchable.h"
#include "ui/home/TwoImageButton.h"
#include "ui/widgets/ProgressViewController.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "vexo/VEXODocSession.h"

#include <optional>
#include <string>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

constexpr const char* StoryboardName = "exploreTest";
const ui::Size Regular { 1024, 768 };
const ui::Size RegularPortrait { 768, 1024 };
const ui::Size Compact { 390, 844 };

class TestPreview : public ui::ViewController, public Switchable {
public:
    explicit TestPreview(std::shared_ptr<vexo::VEXODocSession> session) : session(std::move(session)) {}
    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }

    std::shared_ptr<vexo::VEXODocSession> session;
    std::weak_ptr<HomePanelSwitcher> switcher_;
};

class RecordingMenuControl : public HomeMenuControl {
public:
    void menuIn() override { calls.push_back("in"); }
    void menuOut() override { calls.push_back("out"); }
    std::vector<std::string> calls;
};

// The home screen with the real Explore panel and browser in a window; the
// previews that the panel asks for are test screens that keep their session.
class HomeExploreViewControllerTest : public RecordsFixture {
protected:
    HomeExploreViewControllerTest()
    {
        defaults().removeObjectForKey(HomeExploreViewController::SortOrderKey);
        ui::StoryboardDefinition definition;
        ExploreScenes::addTo(definition);
        HomeScenes::addTo(definition);
        test::addStandInPanels(definition);
        ui::Storyboard::registerStoryboard(StoryboardName, std::move(definition));
        HomeExploreViewController::setPreviewMaker([this](const std::shared_ptr<vexo::VEXODocSession>& session)
                                                       -> std::shared_ptr<ui::ViewController> {
            ++previewsAskedFor;
            if (!makePreviews)
                return nullptr;
            return std::make_shared<TestPreview>(session);
        });
        ui::Animation::clearHistory();
    }

    ~HomeExploreViewControllerTest() override
    {
        HomeExploreViewController::setPreviewMaker({});
        ui::Storyboard::unregisterStoryboard(StoryboardName);
        defaults().removeObjectForKey(HomeExploreViewController::SortOrderKey);
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    void start(ui::Size size = Regular)
    {
        window->setSize(size);
        home = std::dynamic_pointer_cast<HomeViewController>(
            ui::Storyboard::storyboardWithName(StoryboardName)->instantiateInitialViewController());
        ASSERT_TRUE(home);
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        settle(0);
        panel = std::dynamic_pointer_cast<HomeExploreViewController>(home->container()->childViewControllers().front());
        ASSERT_TRUE(panel);
        browser = panel->deviceFileViewController();
        ASSERT_TRUE(browser);
    }

    void settle(double seconds)
    {
        run();
        if (seconds > 0)
            platform::MainQueue::main().advance(seconds);
        window->layoutIfNeeded();
    }

    void tap(const std::shared_ptr<ui::View>& view)
    {
        ASSERT_TRUE(view);
        window->layoutIfNeeded();
        auto b = view->bounds();
        ASSERT_TRUE(window->tapAt(view->convertPointToView({ b.midX(), b.midY() }, nullptr)))
            << view->accessibilityIdentifier();
    }

    std::shared_ptr<TwoImageButton> sortButton(const std::string& field) const
    {
        if (field == "name")
            return panel->nameOrderButton();
        if (field == "date")
            return panel->dateOrderButton();
        if (field == "type")
            return panel->typeOrderButton();
        return panel->sizeOrderButton();
    }

    // The selected sort buttons as "field" or "field down".
    std::string shownOrder() const
    {
        std::string out;
        for (const char* field : { "name", "date", "type", "size" }) {
            auto button = sortButton(field);
            if (!button->isSelected())
                continue;
            out += (out.empty() ? "" : ", ") + std::string(field) + (button->otherState() ? " down" : "");
        }
        return out;
    }

    std::shared_ptr<ui::View> sortMenuTab() const { return panel->sortOrderView()->subviews().front(); }
    double sortPosition() const { return panel->sortOrderPosition()->constant(); }

    DeviceFilesTableViewController& table() const { return *browser->tableViewController(); }

    void showDeviceFiles()
    {
        table().didSelectRowAtIndexPath(*table().tableView(), ui::IndexPath::forRow(0, 0));
        settle(0);
    }

    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : table().displayedFiles())
            names.push_back(entry->name());
        return names;
    }

    std::shared_ptr<TestPreview> pushedPreview() const
    {
        return std::dynamic_pointer_cast<TestPreview>(home->container()->pushedChild());
    }

    bool panelShown() const
    {
        return panel->view()->window() != nullptr;
    }

    std::shared_ptr<ui::Control> overlayCancelButton() const
    {
        std::function<std::shared_ptr<ui::Control>(const std::shared_ptr<ui::View>&)> find =
            [&](const std::shared_ptr<ui::View>& view) -> std::shared_ptr<ui::Control> {
            if (view->accessibilityIdentifier() == "cancelButton")
                return std::dynamic_pointer_cast<ui::Control>(view);
            for (const auto& sub : view->subviews())
                if (auto found = find(sub))
                    return found;
            return nullptr;
        };
        return find(window);
    }

    bool makePreviews = true;
    int previewsAskedFor = 0;
    std::shared_ptr<HomeViewController> home;
    std::shared_ptr<HomeExploreViewController> panel;
    std::shared_ptr<DeviceFilesViewController> browser;
};

}  // namespace

TEST_F(HomeExploreViewControllerTest, IsTheFirstPanelWithTheBrowserEmbeddedAndItsHeadingSelected)
{
    start();
    EXPECT_EQ(browser->delegate(), panel);
    EXPECT_TRUE(browser->view()->isDescendantOfView(*panel->filesView()));
    EXPECT_TRUE(panel->deviceFilesButton()->isSelected());
    EXPECT_EQ(panel->switcher(), home->container());
    EXPECT_EQ(panel->menuControl(), home);
    EXPECT_EQ(panel->searchField()->delegate(), panel);
}

TEST_F(HomeExploreViewControllerTest, StoredSortOrderReachesTheBrowserAndTheButtons)
{
    struct Case {
        std::optional<int> stored;
        int order;
        const char* shown;
    };
    const Case cases[] = {
        { std::nullopt, 0, "name" },
        { 5, 5, "type down" },
        { 6, 6, "size" },
        { 9, 9, "" },  // handed on as read, and no button claims it
        { -1, -1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-100));
        if (c.stored)
            defaults().setInteger(*c.stored, HomeExploreViewController::SortOrderKey);
        else
            defaults().removeObjectForKey(HomeExploreViewController::SortOrderKey);
        start();
        EXPECT_EQ(browser->sortOrder(), c.order);
        EXPECT_EQ(table().sortOrder(), c.order);
        EXPECT_EQ(shownOrder(), c.shown);
        EXPECT_EQ(defaults().integerForKey(HomeExploreViewController::SortOrderKey), c.order);
        if (!c.stored) {
            EXPECT_EQ(panel->nameOrderButton()->currentImage(), panel->nameOrderButton()->mainImage());
        }
    }
}

TEST_F(HomeExploreViewControllerTest, SortButtonsFlipTheCurrentFieldAndRememberEachFieldsDirection)
{
    struct Tap {
        const char* field;
        int order;
        const char* shown;
    };
    const std::vector<std::vector<Tap>> sequences = {
        { { "name", 1, "name down" }, { "name", 0, "name" } },
        { { "date", 2, "date" }, { "date", 3, "date down" }, { "name", 0, "name" }, { "date", 3, "date down" } },
        { { "size", 6, "size" }, { "size", 7, "size down" }, { "type", 4, "type" }, { "type", 5, "type down" },
            { "size", 7, "size down" }, { "type", 5, "type down" } },
    };
    for (const auto& sequence : sequences) {
        start();
        tap(sortMenuTab());
        for (const auto& step : sequence) {
            SCOPED_TRACE(std::string(step.field) + " -> " + std::to_string(step.order));
            tap(sortButton(step.field));
            EXPECT_EQ(browser->sortOrder(), step.order);
            EXPECT_EQ(shownOrder(), step.shown);
            EXPECT_EQ(defaults().integerForKey(HomeExploreViewController::SortOrderKey), step.order);
        }
        EXPECT_EQ(sortPosition(), panel->sortOrderView()->bounds().width()) << "the menu stays open";
    }

    // A new panel starts from the stored order, each field's direction forgotten
    // but the current one.
    start();
    EXPECT_EQ(shownOrder(), "type down");
    EXPECT_FALSE(panel->sizeOrderButton()->otherState());
}

TEST_F(HomeExploreViewControllerTest, SortOrderTogglesRowsOfTheFolderShown)
{
    document("b.docx", "12345");
    document("a.xlsx", "1");
    document("c.pptx", "123");
    start();
    showDeviceFiles();
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "a.xlsx", "b.docx", "c.pptx" }));
    tap(sortMenuTab());
    tap(panel->nameOrderButton());
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "c.pptx", "b.docx", "a.xlsx" }));
    tap(panel->sizeOrderButton());
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "a.xlsx", "c.pptx", "b.docx" }));
}

TEST_F(HomeExploreViewControllerTest, SortMenuSlidesOpenAndClosedInAThirdOfASecond)
{
    start();
    auto menu = panel->sortOrderView();
    auto frame = panel->filesView();
    double width = ExploreScenes::SortMenuWidth;
    double right = frame->bounds().width() - ExploreScenes::SortMenuInset;
    EXPECT_EQ(sortPosition(), HomeExploreViewController::SortOrderClosedPosition);
    EXPECT_EQ(menu->frame().x(), right - HomeExploreViewController::SortOrderClosedPosition)
        << "closed, only the tab shows";
    EXPECT_EQ(menu->frame().maxX(), right) << "whole, clear of the frame's border";

    ui::Animation::clearHistory();
    tap(sortMenuTab());
    EXPECT_EQ(sortPosition(), width);
    EXPECT_EQ(menu->frame().maxX(), right);
    EXPECT_EQ(menu->frame().width(), width);
    auto slide = ui::Animation::last("animate");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_TRUE(slide->changed(*menu, ui::AnimatedProperty::Frame));

    tap(sortMenuTab());
    EXPECT_EQ(sortPosition(), HomeExploreViewController::SortOrderClosedPosition);

    // Anywhere but exactly closed counts as open.
    panel->sortOrderPosition()->setConstant(100);
    panel->toggleSortOrder();
    EXPECT_EQ(sortPosition(), HomeExploreViewController::SortOrderClosedPosition);

    window->layoutIfNeeded();
    auto middle = menu->convertPointToView({ 12, menu->bounds().midY() }, nullptr);
    ASSERT_TRUE(window->swipeAt(middle, ui::SwipeDirection::Left));
    EXPECT_EQ(sortPosition(), width);
    ASSERT_TRUE(window->swipeAt(middle, ui::SwipeDirection::Left));
    EXPECT_EQ(sortPosition(), width) << "opening an open menu leaves it open";
    window->layoutIfNeeded();
    middle = menu->convertPointToView({ 12, menu->bounds().midY() }, nullptr);
    ASSERT_TRUE(window->swipeAt(middle, ui::SwipeDirection::Right));
    EXPECT_EQ(sortPosition(), HomeExploreViewController::SortOrderClosedPosition);

    // Escape closes an open menu, and leaves a closed one to others.
    tap(sortMenuTab());
    EXPECT_TRUE(panel->accessibilityPerformEscape());
    EXPECT_EQ(sortPosition(), HomeExploreViewController::SortOrderClosedPosition);
    EXPECT_FALSE(panel->accessibilityPerformEscape());
}

TEST_F(HomeExploreViewControllerTest, SearchFieldFiltersOnEveryKeystrokeAndReturnKeepsTheFilter)
{
    document("report.docx");
    document("bar.xlsx");
    document("reply.pptx");
    start();
    showDeviceFiles();
    auto field = panel->searchField();

    tap(panel->searchField()->superview()->subviews().front());  // the search icon
    ASSERT_TRUE(field->isFirstResponder());
    const std::pair<const char*, std::vector<std::string>> keystrokes[] = {
        { "r", { "bar.xlsx", "reply.pptx", "report.docx" } },
        { "e", { "reply.pptx", "report.docx" } },
        { "p", { "reply.pptx", "report.docx" } },
        { "o", { "report.docx" } },
    };
    std::string typed;
    for (const auto& [key, rows] : keystrokes) {
        field->insertText(key);
        typed += key;
        EXPECT_EQ(browser->filter(), typed);
        EXPECT_EQ(rowNames(), rows) << typed;
    }
    field->deleteBackward();
    EXPECT_EQ(browser->filter(), "rep");
    EXPECT_EQ(rowNames().size(), 2u);

    field->returnKey();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(browser->filter(), "rep");
    EXPECT_EQ(rowNames().size(), 2u);
}

TEST_F(HomeExploreViewControllerTest, FrameFollowsTheWidthClassAndTheMenuButtonOpensTheSideMenu)
{
    struct Case {
        ui::Size size;
        double radius;
        double border;
        bool menuButton;
    };
    const Case cases[] = {
        { Compact, 0, 0, true },
        { Regular, 20, 2, false },
        { RegularPortrait, 20, 2, false },
        { Compact, 0, 0, true },
    };
    start(Compact);  // a panel first laid out in compact width has no frame either
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width);
        window->setSize(c.size);
        window->layoutIfNeeded();
        auto frame = panel->filesView();
        EXPECT_EQ(frame->layer().cornerRadius(), c.radius);
        EXPECT_EQ(frame->layer().borderWidth(), c.border);
        EXPECT_EQ(panel->menuButton()->isHidden(), !c.menuButton);
        if (c.menuButton)
            EXPECT_EQ(frame->frame(), panel->view()->bounds());
        else
            EXPECT_GT(frame->frame().x(), 0);
    }

    auto menu = std::make_shared<RecordingMenuControl>();
    panel->setMenuControl(menu);
    tap(panel->menuButton());
    EXPECT_EQ(menu->calls, (std::vector<std::string> { "in" }));
}

TEST_F(HomeExploreViewControllerTest, ChosenDeviceFileGetsItsRecordAndSessionAndItsPreviewIsPushed)
{
    document("Plan.docx");
    start();
    showDeviceFiles();
    int row = 0;
    ASSERT_EQ(rowNames(), (std::vector<std::string> { "Plan.docx" }));
    table().didSelectRowAtIndexPath(*table().tableView(), ui::IndexPath::forRow(row, 0));

    auto recent = database()->recentFiles();
    ASSERT_FALSE(recent.empty());
    EXPECT_TRUE(recent.front()->relativeUserPath()->isEqual(*AppFileLocal::documentFilePath("Plan.docx")))
        << "the record comes at once";
    EXPECT_FALSE(pushedPreview()) << "device storage reports on a later turn";

    settle(0.2);
    auto preview = pushedPreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->session, recent.front()->activeSession());
    EXPECT_EQ(preview->switcher(), home->container());
    EXPECT_EQ(ui::Animation::last("transition")->duration, 0.2);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(home->container()->coveredChild(), panel) << "the panel waits under the preview";
}

TEST_F(HomeExploreViewControllerTest, RemoteFileDownloadsUnderTheOverlayOnceThenOpensFromItsWorkingCopy)
{
    start();
    FakeAppFile::store().contents["Dropbox/Deck.pptx"] = "slides";
    FakeAppFile::store().holdTransfers = true;
    auto file = std::make_shared<FakeAppFile>("Dropbox/Deck.pptx");

    panel->didSelectFile(file);
    settle(ProgressViewController::AppearanceDelay + 0.1);
    ASSERT_TRUE(overlayCancelButton()) << "the download shows its overlay";
    EXPECT_FALSE(pushedPreview());

    FakeAppFile::finishPending(true);
    settle(0.2);
    EXPECT_FALSE(overlayCancelButton());
    auto first = pushedPreview();
    ASSERT_TRUE(first);
    EXPECT_EQ(FakeAppFile::store().downloads, 1);

    home->container()->backToLastSegue();
    settle(0);
    EXPECT_TRUE(panelShown());
    panel->didSelectFile(std::make_shared<FakeAppFile>("Dropbox/Deck.pptx"));
    settle(0.2);
    EXPECT_EQ(FakeAppFile::store().downloads, 1) << "the working copy is there already";
    ASSERT_TRUE(pushedPreview());
    EXPECT_NE(pushedPreview(), first);
}

TEST_F(HomeExploreViewControllerTest, CancelledOrFailedDownloadAndAMissingPreviewLeaveThePanelAsItWas)
{
    start();
    FakeAppFile::store().contents["Dropbox/A.docx"] = "a";
    FakeAppFile::store().holdTransfers = true;
    panel->didSelectFile(std::make_shared<FakeAppFile>("Dropbox/A.docx"));
    settle(ProgressViewController::AppearanceDelay + 0.1);
    auto cancel = overlayCancelButton();
    ASSERT_TRUE(cancel);
    cancel->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    settle(0.2);
    FakeAppFile::finishPending(true);
    settle(0.2);
    EXPECT_EQ(previewsAskedFor, 0);
    EXPECT_FALSE(pushedPreview());
    EXPECT_TRUE(panelShown());

    FakeAppFile::store().holdTransfers = false;
    FakeAppFile::store().failTransfers = true;
    panel->didSelectFile(std::make_shared<FakeAppFile>("Dropbox/B.docx"));
    settle(0.5);
    EXPECT_EQ(previewsAskedFor, 0);
    EXPECT_FALSE(pushedPreview());
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(home->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Download failed");
    alert->dismissViewController(false);
    settle(0.5);

    FakeAppFile::store().failTransfers = false;
    makePreviews = false;
    document("C.docx");
    panel->didSelectFile(AppFileLocal::documentFilePath("C.docx"));
    settle(0.2);
    EXPECT_EQ(previewsAskedFor, 1);
    EXPECT_FALSE(pushedPreview());
    EXPECT_TRUE(panelShown());
}

TEST_F(HomeExploreViewControllerTest, AnOpeningThatEndsAfterTheUserMovedToAnotherPanelPushesNothing)
{
    start();
    FakeAppFile::store().contents["Dropbox/Slow.docx"] = "remote";
    FakeAppFile::store().holdTransfers = true;
    panel->didSelectFile(std::make_shared<FakeAppFile>("Dropbox/Slow.docx"));
    settle(0);
    home->container()->requestSegue(HomeViewController::CreateSegue);
    settle(0.3);
    auto shown = home->container()->childViewControllers().front();
    ASSERT_NE(shown, panel);

    FakeAppFile::finishPending(true);
    settle(0.3);
    EXPECT_EQ(previewsAskedFor, 0);
    EXPECT_FALSE(home->container()->pushedChild()) << "no preview over the Create panel";
    EXPECT_EQ(home->container()->childViewControllers().front(), shown);

    // Back on Explore, a selection opens as usual.
    home->container()->requestSegue(HomeViewController::ExploreSegue);
    settle(0.3);
    panel = std::dynamic_pointer_cast<HomeExploreViewController>(home->container()->childViewControllers().front());
    ASSERT_TRUE(panel);
    FakeAppFile::store().holdTransfers = false;
    panel->didSelectFile(std::make_shared<FakeAppFile>("Dropbox/Slow.docx"));
    settle(0.3);
    EXPECT_TRUE(pushedPreview());
}
