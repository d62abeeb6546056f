#include "ui/home/StandInPanels.h"
#include "ui/home/HomeRecentViewController.h"

#include "records/RecordsFixture.h"
#include "ui/home/HomeCreateViewController.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/HomeScenes.h"
#include "ui/home/HomeViewController.h"
#include "ui/home/RecentScenes.h"
#include "ui/home/ThumbnailGrid.h"
#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Date.h"
#include "platform/base/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "vexo/DocType.h"
#include "vexo/VEXODocSession.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The Recent panel with a stand-in preview, so a test sees what a tap pushes.
class TestRecentPanel : public HomeRecentViewController {
public:
    static inline std::vector<std::shared_ptr<vexo::VEXODocSession>> previewed;

protected:
    std::shared_ptr<ui::ViewController> previewForSession(const std::shared_ptr<vexo::VEXODocSession>& session) override
    {
        previewed.push_back(session);
        auto preview = std::make_shared<ui::ViewController>();
        preview->setTitle("preview");
        return preview;
    }
};

// The home screen on the scripted engine, showing the Recent panel.
class HomeRecentViewControllerTest : public RecordsFixture {
protected:
    HomeRecentViewControllerTest()
    {
        TestRecentPanel::previewed.clear();
        ui::StoryboardDefinition definition;
        definition.scenes[RecentScenes::RecentScene] = ui::StoryboardScene::of<TestRecentPanel>(
            [](TestRecentPanel& owner) { return RecentScenes::loadRecentView(owner); });
        RecentScenes::addTo(definition);
        HomeScenes::addTo(definition);
        test::addStandInPanels(definition);
        ui::Storyboard::registerStoryboard("recentTest", std::move(definition));
    }
    ~HomeRecentViewControllerTest() override { ui::Storyboard::unregisterStoryboard("recentTest"); }

    void start(ui::Size size = { 1024, 768 })
    {
        window->setSize(size);
        home = std::dynamic_pointer_cast<HomeViewController>(
            ui::Storyboard::storyboardWithName("recentTest")->instantiateInitialViewController());
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        settle();
        showPanel(RecentScenes::RecentScene);
    }

    void showPanel(const std::string& segue)
    {
        home->container()->requestSegue(segue);
        settle(0.3);
        panel = std::dynamic_pointer_cast<HomeRecentViewController>(home->container()->childViewControllers().front());
    }

    void settle(double seconds = 0)
    {
        platform::MainQueue::main().runUntilIdle();
        if (seconds > 0)
            platform::MainQueue::main().advance(seconds);
        window->layoutIfNeeded();
    }

    // A device record used at this time (seconds since 1970).
    std::shared_ptr<AppFileState> used(const std::string& name, double when)
    {
        auto record = database()->stateForPath(document(name));
        record->setAccessTime(platform::Date::fromSecondsSince1970(when));
        return record;
    }

    std::vector<std::shared_ptr<ThumbnailCell>> cells()
    {
        auto grid = panel->collectionView.lock();
        std::vector<std::shared_ptr<ThumbnailCell>> out;
        for (int i = 0; i < grid->numberOfItemsInSection(0); ++i)
            out.push_back(std::static_pointer_cast<ThumbnailCell>(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(i, 0))));
        return out;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& cell : cells())
            out.push_back(cell ? cell->fileName() : "(not shown)");
        return out;
    }

    void tapItem(int item)
    {
        auto grid = panel->collectionView.lock();
        auto frame = grid->frameForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
        ASSERT_TRUE(grid->handleTap({ frame.midX(), frame.midY() }));
    }

    std::shared_ptr<HomeViewController> home;
    std::shared_ptr<HomeRecentViewController> panel;
};

TEST_F(HomeRecentViewControllerTest, EmptyDatabaseShowsTheWarningAndNoCells)
{
    start();
    ASSERT_TRUE(std::dynamic_pointer_cast<TestRecentPanel>(panel));
    EXPECT_FALSE(panel->noFilesWarning.lock()->isHidden());
    EXPECT_EQ(panel->collectionView.lock()->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(panel->recentDocsButton.lock()->isSelected());

    // Records made elsewhere show the next time the panel appears.
    used("Notes.docx", 1e9);
    showPanel(HomeViewController::CreateSegue);
    showPanel(HomeViewController::RecentSegue);
    EXPECT_TRUE(panel->noFilesWarning.lock()->isHidden());
    EXPECT_EQ(names(), std::vector<std::string> { "Notes.docx" });
}

TEST_F(HomeRecentViewControllerTest, CellsShowTheRecordsLastUsedFirstWithThumbnailOrEmptyFrame)
{
    used("Old.xlsx", 1.0e9);
    auto withThumb = used("Work/Plan.docx", 1.2e9);
    used("Middle.pptx", 1.1e9);
    withThumb->setThumbnail(std::make_shared<platform::Image>(300, 100));
    start();

    EXPECT_EQ(names(), (std::vector<std::string> { "Plan.docx", "Middle.pptx", "Old.xlsx" }))
        << "the last component of the display path, most recent first";
    auto shown = cells();
    ASSERT_TRUE(shown[0]->thumbImage());
    EXPECT_EQ(shown[0]->thumbImage()->width(), 300) << "read from the record's thumbnail file";
    EXPECT_FALSE(shown[0]->thumbImageView.lock()->isHidden());
    EXPECT_FALSE(shown[1]->thumbImage()) << "no thumbnail made yet";
    EXPECT_TRUE(shown[1]->thumbImageView.lock()->isHidden());
    EXPECT_EQ(shown[1]->docType(), vexo::DocTypePptx);
    EXPECT_TRUE(shown[1]->docTypeView.lock()->image()) << "the type icon shows without a thumbnail";
    EXPECT_EQ(shown[2]->docType(), vexo::DocTypeXlsx);
}

TEST_F(HomeRecentViewControllerTest, GridAndFrameFollowTheWidthClass)
{
    used("A.docx", 1e9);
    struct Case {
        ui::Size window;
        ui::SizeClass sizeClass;
        double cornerRadius;
    };
    for (auto c : { Case { { 1024, 768 }, ui::SizeClass::Regular, 20 }, Case { { 390, 844 }, ui::SizeClass::Compact, 0 } }) {
        SCOPED_TRACE(c.window.width);
        start(c.window);
        auto grid = panel->collectionView.lock();
        double width = grid->frame().width();
        double side = *ThumbnailGrid::cellSide(width, c.sizeClass);
        EXPECT_EQ(panel->layout.lock()->itemSize(), (ui::Size { side, side }));
        EXPECT_GE(side, ThumbnailGrid::ThumbnailGridTargetSide(c.sizeClass));
        EXPECT_EQ(grid->frameForItemAtIndexPath(ui::IndexPath::forItem(0, 0)).size, (ui::Size { side, side }));
        EXPECT_EQ(panel->displayArea.lock()->layer().cornerRadius(), c.cornerRadius);
        EXPECT_EQ(panel->menuButton.lock()->isHidden(), c.sizeClass != ui::SizeClass::Compact)
            << "the menu button only where the side menu is a drawer";
    }

    // Turning a regular window compact re-sizes the grid and drops the frame.
    start({ 1024, 768 });
    window->setSize({ 414, 736 });
    settle();
    double width = panel->collectionView.lock()->frame().width();
    EXPECT_EQ(panel->layout.lock()->itemSize().width, *ThumbnailGrid::cellSide(width, ui::SizeClass::Compact));
    EXPECT_EQ(panel->displayArea.lock()->layer().borderWidth(), 0);
}

TEST_F(HomeRecentViewControllerTest, ATapMovesTheRecordToTheFrontAndPushesItsPreview)
{
    used("First.docx", 1.2e9);
    auto tapped = used("Second.docx", 1.1e9);
    start();
    ASSERT_EQ(names(), (std::vector<std::string> { "First.docx", "Second.docx" }));

    tapItem(1);
    EXPECT_EQ(database()->recentFiles().front(), tapped) << "fetched again, so marked used now";
    settle(0.3);
    ASSERT_EQ(TestRecentPanel::previewed.size(), 1u);
    EXPECT_EQ(TestRecentPanel::previewed[0]->fileState(), tapped);
    auto pushed = home->container()->pushedChild();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->title(), "preview");
}

TEST_F(HomeRecentViewControllerTest, ACloudRecordIsDownloadedFirstAndAFailedDownloadPushesNothing)
{
    FakeAppFile::store().contents["Dropbox/Cloud.docx"] = "remote";
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Cloud.docx"));
    FakeAppFile::store().holdTransfers = true;
    start();

    tapItem(0);
    settle();
    EXPECT_TRUE(TestRecentPanel::previewed.empty()) << "waits for the working copy";
    FakeAppFile::finishPending(true);
    settle(0.3);
    ASSERT_EQ(TestRecentPanel::previewed.size(), 1u);
    EXPECT_EQ(read(record->absoluteInternalPath()), "remote");

    home->container()->backToLastSegue();
    settle(0.3);
    // With the session gone and its working copy removed, the next tap has
    // to download again.
    TestRecentPanel::previewed.clear();
    std::filesystem::remove(record->absoluteInternalPath());
    tapItem(0);
    settle();
    FakeAppFile::finishPending(false);
    settle(0.3);
    EXPECT_TRUE(TestRecentPanel::previewed.empty());
    EXPECT_FALSE(home->container()->pushedChild());
}

TEST_F(HomeRecentViewControllerTest, APanelGoneBeforeTheSessionPushesNothing)
{
    FakeAppFile::store().contents["Dropbox/Cloud.docx"] = "remote";
    database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Cloud.docx"));
    FakeAppFile::store().holdTransfers = true;
    start();
    tapItem(0);
    settle();
    std::weak_ptr<HomeRecentViewController> gone = panel;
    showPanel(HomeViewController::CreateSegue);
    panel.reset();
    ASSERT_FALSE(gone.lock()) << "a switch leaves nothing of the panel";

    FakeAppFile::finishPending(true);
    settle(0.3);
    EXPECT_TRUE(TestRecentPanel::previewed.empty());
    EXPECT_FALSE(home->container()->pushedChild());
}

}  // namespace
