#include "ui/home/StandInPanels.h"
#include "ui/home/HomeCreateViewController.h"

#include "records/RecordsFixture.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/HomeScenes.h"
#include "ui/home/HomeViewController.h"
#include "ui/home/RecentScenes.h"
#include "ui/widgets/ThumbnailCell.h"
#include "ui/widgets/ViewTransition.h"

#include "platform/base/Bundle.h"
#include "platform/base/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Storyboard.h"
#include "vexo/DocType.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The home screen on the scripted engine, showing the Create panel.
class CreatePanelTest : public RecordsFixture {
protected:
    CreatePanelTest()
    {
        ui::StoryboardDefinition definition;
        RecentScenes::addTo(definition);
        HomeScenes::addTo(definition);
        test::addStandInPanels(definition);
        ui::Storyboard::registerStoryboard("createTest", std::move(definition));
        window->setSize({ 1024, 768 });
        home = std::dynamic_pointer_cast<HomeViewController>(
            ui::Storyboard::storyboardWithName("createTest")->instantiateInitialViewController());
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        settle();
        home->container()->requestSegue(HomeViewController::CreateSegue);
        settle(0.3);
        panel = std::dynamic_pointer_cast<HomeCreateViewController>(home->container()->childViewControllers().front());
    }
    ~CreatePanelTest() override { ui::Storyboard::unregisterStoryboard("createTest"); }

    void settle(double seconds = 0)
    {
        platform::MainQueue::main().runUntilIdle();
        if (seconds > 0)
            platform::MainQueue::main().advance(seconds);
        window->layoutIfNeeded();
    }

    std::vector<std::shared_ptr<ThumbnailCell>> cells()
    {
        auto grid = panel->collectionView.lock();
        std::vector<std::shared_ptr<ThumbnailCell>> out;
        for (int i = 0; i < grid->numberOfItemsInSection(0); ++i) {
            auto path = ui::IndexPath::forItem(i, 0);
            auto cell = std::static_pointer_cast<ThumbnailCell>(grid->cellForItemAtIndexPath(path));
            if (!cell) {
                // Off screen: ask the grid's data source as a scroll would.
                cell = std::static_pointer_cast<ThumbnailCell>(panel->cellForItemAtIndexPath(*grid, path));
            }
            out.push_back(cell);
        }
        return out;
    }

    void tapItem(int item)
    {
        auto grid = panel->collectionView.lock();
        auto frame = grid->frameForItemAtIndexPath(ui::IndexPath::forItem(item, 0));
        ASSERT_TRUE(grid->handleTap({ frame.midX(), frame.midY() }));
    }

    void tapButton(const std::weak_ptr<ui::Button>& outlet)
    {
        auto button = outlet.lock();
        ASSERT_TRUE(button);
        auto b = button->bounds();
        ASSERT_TRUE(window->tapAt(button->convertPointToView({ b.midX(), b.midY() }, nullptr)));
    }

    std::shared_ptr<vexo::VEXODocumentViewController> documentScreen() const
    {
        return std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(home->presentedViewController());
    }

    static std::string bundleFile(const std::string& name)
    {
        auto path = platform::Bundle::mainBundle().pathForResource(platform::Path::deletingPathExtension(name),
            platform::Path::pathExtension(name));
        return path.value_or("");
    }

    std::shared_ptr<HomeViewController> home;
    std::shared_ptr<HomeCreateViewController> panel;
};

TEST_F(CreatePanelTest, TheTwoButtonsSwitchBetweenBlankDocumentsAndTemplates)
{
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->createNewButton.lock()->isSelected()) << "blank documents first";
    EXPECT_FALSE(panel->templatesButton.lock()->isSelected());
    auto blank = cells();
    ASSERT_EQ(blank.size(), 6u);
    EXPECT_EQ(blank[0]->fileName(), "Document.docx");
    EXPECT_EQ(blank[5]->fileName(), "2003 spreadsheet.xls");
    EXPECT_EQ(blank[4]->docType(), vexo::DocTypePpt) << "by the bundle file's extension";

    tapButton(panel->templatesButton);
    settle();
    EXPECT_TRUE(panel->templatesButton.lock()->isSelected());
    EXPECT_FALSE(panel->createNewButton.lock()->isSelected());
    auto templates = cells();
    ASSERT_EQ(templates.size(), 12u);
    EXPECT_EQ(templates[1]->fileName(), "Report II.docx");
    EXPECT_EQ(templates[11]->fileName(), "Expenses I.xlsx");
    EXPECT_EQ(templates[11]->docType(), vexo::DocTypeXlsx);

    tapButton(panel->createNewButton);
    settle();
    EXPECT_EQ(cells().size(), 6u);
    EXPECT_TRUE(panel->createNewButton.lock()->isSelected());
}

TEST_F(CreatePanelTest, EveryRowShowsTheThumbnailOfItsBuiltInDocument)
{
    for (bool templates : { false, true }) {
        if (templates)
            panel->templatesButtonWasTapped(nullptr);
        settle();
        auto shown = cells();
        ASSERT_EQ(std::int64_t(shown.size()), panel->ndocuments());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& row = panel->documents()[i];
            SCOPED_TRACE(row.fileName);
            EXPECT_FALSE(bundleFile(row.fileName).empty()) << "the document ships";
            ASSERT_TRUE(shown[i]->thumbImage());
            EXPECT_GT(shown[i]->thumbImage()->width(), 0);
        }
    }
}

TEST_F(CreatePanelTest, ATapOpensTheBuiltInFileInTheDocumentScreenThroughOneRecord)
{
    tapItem(0);
    EXPECT_FALSE(documentScreen()) << "nothing shows before the working copy is ready";
    settle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transitioningDelegate(), panel->viewTransition());
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewTransition>(screen->transitioningDelegate()));
    auto record = database()->recentFiles().front();
    EXPECT_EQ(screen->session()->fileState(), record);
    EXPECT_EQ(platform::Path::lastPathComponent(record->displayPath()), "document-blank.docx")
        << "listed under the bundle file's name, not the display name";
    EXPECT_TRUE(record->isReadonly());

    settle(0.3);
    screen->done();
    settle(0.3);
    ASSERT_FALSE(home->presentedViewController());
    auto firstTransition = panel->viewTransition();

    tapItem(0);
    settle(0.3);
    ASSERT_TRUE(documentScreen()) << "a second tap opens it again";
    EXPECT_EQ(database()->recentFiles().size(), 1u);
    EXPECT_EQ(database()->recentFiles().front(), record) << "the same record every time";
    EXPECT_NE(panel->viewTransition(), firstTransition) << "a new slide for each presentation";
}

TEST_F(CreatePanelTest, ATemplateNamedLikeAUserFileGetsItsOwnWorkingCopyAndStaysUntouched)
{
    panel->templatesButtonWasTapped(nullptr);
    settle();
    std::string bundlePath = bundleFile("document-letter.docx");
    std::string original = read(bundlePath);
    ASSERT_FALSE(original.empty());

    // The user's own file of the same name, already open from Documents.
    auto users = database()->stateForPath(document("document-letter.docx", "mine"));
    std::filesystem::create_directories(FileDatabase::filesDir());
    std::ofstream(users->absoluteInternalPath()) << "mine";

    tapItem(6);
    settle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    auto record = screen->session()->fileState();
    EXPECT_NE(record, users);
    EXPECT_NE(record->absoluteInternalPath(), users->absoluteInternalPath());
    EXPECT_EQ(read(users->absoluteInternalPath()), "mine") << "the user's working copy is left alone";
    EXPECT_EQ(read(record->absoluteInternalPath()), original) << "the template's working copy is a copy of it";

    settle(0.3);
    screen->insertText("changed");
    screen->save();
    settle(1);
    screen->done();
    settle(1);
    EXPECT_EQ(read(bundlePath), original) << "the built-in template never changes";
    EXPECT_EQ(read(users->relativeUserPath()->url()->path()), "mine");
}

}  // namespace
