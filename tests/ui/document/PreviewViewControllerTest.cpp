#include "ui/document/PreviewViewController.h"

#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/RecordsFixture.h"
#include "ui/browser/FileAction.h"
#include "ui/home/HomePanelSwitcher.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "vexo/EngineTypes.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/TULKDocTypeDetail.h"
#include "vexo/TULKPrintPageRenderer.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOPageView.h"
#include "vexo/VEXOSlideShowViewController.h"

#include <fstream>
#include <string>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Remembers every request and keeps the callbacks, so a test can answer them
// as the user would.
class RecordingFileAction : public FileAction {
public:
    using FileAction::FileAction;

    std::vector<std::string> calls;
    FileCompletion renamed;
    DeleteCompletion deleted;
    CancelCallback cancelled;
    std::shared_ptr<ui::View> shareAnchor;

    void deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel) override
    {
        calls.push_back("delete " + file->displayPath().value_or(""));
        deleted = std::move(onCompletion);
        cancelled = std::move(onCancel);
    }
    void copyFile(const AppFileRef& file, FileCompletion onCompletion) override
    {
        calls.push_back(std::string("copy ") + file->displayPath().value_or("") + (onCompletion ? " +completion" : ""));
    }
    void renameFile(const AppFileRef& file, FileCompletion onCompletion) override
    {
        calls.push_back("rename " + file->displayPath().value_or(""));
        renamed = std::move(onCompletion);
    }
    void shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender) override
    {
        calls.push_back("share " + file->displayPath().value_or(""));
        shareAnchor = sender;
    }
};

class Panel : public ui::ViewController, public Switchable {
public:
    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }
};

class PreviewViewControllerTest : public RecordsFixture {
protected:
    PreviewViewControllerTest()
    {
        PreviewViewController::registerStoryboard();
        ui::PrintInteractionController::sharedPrintController().reset();
        switcher = std::make_shared<HomePanelSwitcher>();
        window->setRootViewController(switcher);
        window->makeKeyAndVisible();
        auto panel = std::make_shared<Panel>();
        switcher->addChildViewController(panel);
        switcher->view()->addSubview(panel->view());
        panel->didMoveToParentViewController(switcher);
    }
    ~PreviewViewControllerTest() override
    {
        forgetAnswers();
        ui::Storyboard::unregisterStoryboard(PreviewViewController::StoryboardName);
        ui::PrintInteractionController::sharedPrintController().reset();
    }

    // A device file of that name and content, opened with the script.
    std::shared_ptr<vexo::VEXODocSession> openLocal(const std::string& name, vexo::ScriptedDocumentScript script = {},
        const std::string& content = "content")
    {
        return openRecord(database()->stateForPath(document(name, content)), script);
    }

    std::shared_ptr<vexo::VEXODocSession> openRecord(const std::shared_ptr<AppFileState>& record,
        vexo::ScriptedDocumentScript script)
    {
        this->record = record;
        std::ofstream(record->absoluteInternalPath()) << "x";
        backend->script(record->absoluteInternalPath(), script);
        session = record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
        return session;
    }

    // The preview for the session, pushed by the switcher and settled.
    void push(PreviewViewController::SettingsSource settings = {})
    {
        forgetAnswers();
        preview = PreviewViewController::viewControllerForSession(session);
        ASSERT_TRUE(preview);
        ASSERT_TRUE(preview->fileAction()) << "made with its own file action";
        action = std::make_shared<RecordingFileAction>(preview);
        preview->setFileAction(action);
        if (settings)
            preview->setSettingsSource(std::move(settings));
        switcher->requestChild(preview);
        settle(0.2);
    }

    // The cancel handler holds its preview, which holds the action: drop the
    // kept callbacks so that nothing outlives the test.
    void forgetAnswers()
    {
        if (!action)
            return;
        action->renamed = nullptr;
        action->deleted = nullptr;
        action->cancelled = nullptr;
    }

    void settle(double seconds = 0)
    {
        run();
        window->layoutIfNeeded();
        if (seconds > 0)
            platform::MainQueue::main().advance(seconds);
        run();
        window->layoutIfNeeded();
        run();
    }

    template <class T = ui::View>
    std::shared_ptr<T> find(const std::string& identifier, const std::shared_ptr<ui::View>& from = nullptr)
    {
        auto view = from ? from : std::static_pointer_cast<ui::View>(window);
        if (view->accessibilityIdentifier() == identifier)
            return std::dynamic_pointer_cast<T>(view);
        for (const auto& sub : view->subviews())
            if (auto found = find<T>(identifier, sub))
                return found;
        return nullptr;
    }

    std::string text(const std::string& identifier)
    {
        auto label = find<ui::Label>(identifier);
        return label ? label->text() : "<none>";
    }

    void press(const std::string& identifier)
    {
        auto button = find<ui::Button>(identifier);
        ASSERT_TRUE(button) << identifier;
        button->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    }

    std::shared_ptr<ui::CollectionView> strip() { return preview->collectionView.lock(); }

    void selectPage(int item) { preview->didSelectItemAtIndexPath(*strip(), ui::IndexPath::forItem(item, 0)); }

    std::shared_ptr<vexo::VEXODocumentViewController> documentScreen() const
    {
        return std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(switcher->presentedViewController());
    }

    static vexo::ScriptedDocumentScript pagesOf(std::int64_t count, vexo::PageSize size = { 600, 800 })
    {
        vexo::ScriptedDocumentScript script;
        script.pageCount = count;
        script.pageSize = size;
        return script;
    }

    std::shared_ptr<HomePanelSwitcher> switcher;
    std::shared_ptr<AppFileState> record;
    std::shared_ptr<vexo::VEXODocSession> session;
    std::shared_ptr<PreviewViewController> preview;
    std::shared_ptr<RecordingFileAction> action;
};

TEST(PreviewFileSizeText, StepsUpByThousandTwentyFourWithOneDecimalAndNoUnitAboveMegabytes)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        { 0, "0.0 bytes" },
        { 1024, "1024.0 bytes" },
        { 1025, "1.0 KB" },
        { 1536, "1.5 KB" },
        { 1024 * 1024, "1024.0 KB" },
        { 1024 * 1024 + 1, "1.0 MB" },
        { 5LL * 1024 * 1024 * 1024, "5120.0 MB" },
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(PreviewViewController::fileSizeText(bytes), shown) << bytes;
}

TEST_F(PreviewViewControllerTest, FactsShowTheRecordInTheColourOfItsType)
{
    openLocal("Reports/Q3 Report.docx", pagesOf(3), std::string(1536, 'x'));
    push();

    EXPECT_EQ(text("fileName"), "Q3 Report.docx");
    EXPECT_EQ(text("filePath"), record->displayPath());
    EXPECT_EQ(text("fileSize"), "1.5 KB");
    EXPECT_EQ(text("lastViewed"), "Never");
    auto color = vexo::TULKDocTypeDetail::docTypeColor(vexo::DocTypeDocx);
    EXPECT_EQ(find<ui::Label>("fileName")->textColor(), color);
    EXPECT_EQ(find<ui::Label>("filePath")->textColor(), color);
    EXPECT_EQ(find<ui::ImageView>("lastViewedIcon")->tintColor(), color);
    EXPECT_EQ(find<ui::ImageView>("fileSizeIcon")->tintColor(), color);
    EXPECT_EQ(find<ui::ImageView>("lastViewedIcon")->image(), ui::imageNamed("fact-last-viewed"));
    EXPECT_EQ(find<ui::ImageView>("docType")->image(),
        ui::imageNamed(vexo::TULKDocTypeDetail::docTypeIcon(vexo::DocTypeDocx)));
}

TEST_F(PreviewViewControllerTest, AViewedFileShowsItsShortDateAndARemoteFileItsOwnSize)
{
    auto file = std::make_shared<FakeAppFile>("Dropbox/Budget.xlsx");
    file->size_ = 5LL * 1024 * 1024;
    FakeAppFile::store().contents["Dropbox/Budget.xlsx"] = "data";
    openRecord(database()->stateForPath(file), pagesOf(2));
    record->sessionDidShowDoc(session);
    ASSERT_TRUE(record->lastViewed());
    push();

    EXPECT_EQ(text("lastViewed"), record->lastViewed()->shortDateString());
    EXPECT_EQ(text("fileSize"), "5.0 MB");
    EXPECT_EQ(text("fileName"), "Budget.xlsx");
    EXPECT_EQ(find<ui::Label>("fileName")->textColor(), vexo::TULKDocTypeDetail::docTypeColor(vexo::DocTypeXlsx));
}

TEST_F(PreviewViewControllerTest, OnlyPresentationsKeepTheSlideShowButtons)
{
    const std::pair<const char*, bool> cases[] = {
        { "Deck.ppt", true }, { "Deck.pptx", true }, { "Notes.docx", false }, { "Sheet.xlsx", false },
        { "Scan.pdf", false }, { "Plain.txt", false },
    };
    for (const auto& [name, kept] : cases) {
        openLocal(name, pagesOf(1));
        push();
        EXPECT_EQ(bool(preview->slideShowButtonPhone.lock()), kept) << name;
        EXPECT_EQ(bool(preview->slideShowButtonTablet.lock()), kept) << name;
        switcher->backToLastSegue();
        settle();
    }
}

TEST_F(PreviewViewControllerTest, PrintAndShareButtonsFollowTheApplicationSettings)
{
    struct Case {
        const char* name;
        PreviewViewController::SettingsSource settings;
        bool print;
        bool share;
    };
    auto app = [](bool print, bool share) {
        return [print, share]() -> std::shared_ptr<vexo::VEXODocumentSettings> {
            auto settings = DocumentSettingsFactory::defaultDocumentSettings();
            settings->setPrintingEnabled(print);
            settings->setShareEnabled(share);
            return settings;
        };
    };
    const Case cases[] = {
        { "defaults", {}, true, true },
        { "no printing", app(false, true), false, true },
        { "no sharing", app(true, false), true, false },
        { "engine settings only", [] {
             auto settings = std::make_shared<vexo::VEXODocumentSettings>();
             settings->setPrintingEnabled(false);
             return settings;
         },
            true, true },
    };
    for (const auto& c : cases) {
        openLocal("Letter.docx", pagesOf(1));
        push(c.settings);
        EXPECT_EQ(bool(preview->printButtonPhone.lock()), c.print) << c.name;
        EXPECT_EQ(bool(preview->printButtonTablet.lock()), c.print) << c.name;
        EXPECT_EQ(bool(preview->shareButtonPhone.lock()), c.share) << c.name;
        EXPECT_EQ(bool(preview->shareButtonTablet.lock()), c.share) << c.name;
        switcher->backToLastSegue();
        settle();
    }
}

TEST_F(PreviewViewControllerTest, PrintHandsTheDocumentToThePrintPanelWithAPageRange)
{
    openLocal("Letter.docx", pagesOf(4));
    push();
    press("printButtonTablet");

    auto& printer = ui::PrintInteractionController::sharedPrintController();
    EXPECT_TRUE(printer.isPresented());
    EXPECT_TRUE(printer.showsPageRange());
    auto renderer = std::dynamic_pointer_cast<vexo::TULKPrintPageRenderer>(printer.printPageRenderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->numberOfPages(), 4);
    printer.finish(false);
}

TEST_F(PreviewViewControllerTest, SlideShowGetsTheCountAtOnceAndEveryLaterReport)
{
    auto script = pagesOf(6);
    script.loadSteps = { 2 };
    script.holdLoading = true;
    openLocal("Deck.pptx", script);
    push();
    backend->lastDocument()->advanceLoading();
    settle();
    ASSERT_EQ(preview->numPages(), 2);

    press("slideShowButtonTablet");
    settle(0.3);
    auto show = std::dynamic_pointer_cast<vexo::VEXOSlideShowViewController>(switcher->presentedViewController());
    ASSERT_TRUE(show);
    EXPECT_EQ(preview->slideShow(), show);
    EXPECT_EQ(show->slideCount(), 2);

    backend->lastDocument()->advanceLoading();
    settle();
    EXPECT_EQ(show->slideCount(), 6);
}

TEST_F(PreviewViewControllerTest, PageIndicatorReadsLoadingThenTheCountOrNoPages)
{
    auto script = pagesOf(12);
    script.holdLoading = true;
    openLocal("Long.docx", script);
    push();
    EXPECT_EQ(text("pages"), "LOADING...");

    preview->progress(0, true);
    EXPECT_EQ(text("pages"), "NO PAGES");
    preview->progress(12, true);
    EXPECT_EQ(text("pages"), "PAGE 1 OF 12");
}

TEST_F(PreviewViewControllerTest, AnUnchangedCountCountsOnlyWhenLoadingCompletes)
{
    auto script = pagesOf(3);
    script.holdLoading = true;
    openLocal("Deck.pptx", script);
    push();
    preview->progress(3, false);
    press("slideShowButtonTablet");
    settle(0.3);
    auto show = preview->slideShow();
    ASSERT_TRUE(show);

    // The slide show covers the preview, so its label is read through the outlet.
    auto indicator = preview->pages.lock();
    indicator->setText("marker");
    preview->progress(3, false);
    EXPECT_EQ(indicator->text(), "marker") << "the same count while loading changes nothing";
    EXPECT_FALSE(preview->loadingComplete());

    preview->progress(3, true);
    EXPECT_EQ(indicator->text(), "PAGE 1 OF 3");
    EXPECT_TRUE(preview->loadingComplete());
}

TEST_F(PreviewViewControllerTest, PagesEnterTheStripAfterALayoutPassAndThenOnlyTheNewOnes)
{
    auto script = pagesOf(9);
    script.loadSteps = { 2, 5 };
    script.holdLoading = true;
    openLocal("Long.docx", script);
    push();

    backend->lastDocument()->advanceLoading();
    run();
    EXPECT_EQ(preview->numPages(), 2);
    EXPECT_EQ(preview->numRepresentedPages(), 0) << "the first report waits for a layout of the strip";
    window->layoutIfNeeded();
    EXPECT_EQ(preview->numRepresentedPages(), 2);
    EXPECT_EQ(strip()->numberOfItemsInSection(0), 2);

    backend->lastDocument()->advanceLoading();
    settle();
    EXPECT_EQ(preview->numRepresentedPages(), 5);
    backend->lastDocument()->advanceLoading();
    settle();
    EXPECT_EQ(preview->numRepresentedPages(), 9);
    EXPECT_EQ(strip()->numberOfItemsInSection(0), 9);
    EXPECT_EQ(text("pages"), "PAGE 1 OF 9");

    // The renderer draws the visible pages into their cells, keeping the
    // bitmaps in the session.
    settle();
    auto cell = std::dynamic_pointer_cast<vexo::VEXOPageView>(strip()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->doc(), session->doc());
    EXPECT_EQ(cell->maxAspect(), 8.0);
    EXPECT_TRUE(cell->pageImage());
    ASSERT_FALSE(session->bitmaps().empty());
    EXPECT_EQ(session->bitmaps()[0], cell->pageImage());
}

TEST_F(PreviewViewControllerTest, StripSizeComesFromTheAreaAndPageZerosClampedAspect)
{
    struct Case {
        ui::Size area;
        vexo::PageSize page;
        ui::Size item;
        double inset;
    };
    const Case cases[] = {
        { { 400, 300 }, { 600, 800 }, { 225, 300 }, 87.5 },
        { { 400, 600 }, { 800, 600 }, { 340, 255 }, 30 },
        { { 400, 300 }, { 1000, 100 }, { 340, 42.5 }, 30 },
        { { 400, 300 }, { 100, 1000 }, { 37.5, 300 }, 181.25 },
        { { 400, 300 }, { 0, 800 }, { 0, 0 }, 200 },
        { { 40, 300 }, { 600, 800 }, { 0, 0 }, 20 },
    };
    for (const auto& c : cases) {
        openLocal("Page.docx", pagesOf(2, c.page));
        push();
        auto area = preview->documentArea.lock();
        area->setFrame({ 0, 0, c.area.width, c.area.height });
        preview->layoutDocArea();
        auto flow = preview->layout.lock();
        EXPECT_NEAR(flow->itemSize().width, c.item.width, 1e-9) << c.page.width << "x" << c.page.height;
        EXPECT_NEAR(flow->itemSize().height, c.item.height, 1e-9) << c.page.width << "x" << c.page.height;
        EXPECT_EQ(flow->scrollDirection(), ui::ScrollDirection::Horizontal);
        EXPECT_NEAR(strip()->contentInset().left, c.inset, 1e-9);
        EXPECT_NEAR(strip()->contentInset().right, c.inset, 1e-9);
        EXPECT_EQ(preview->collectionViewHeight.lock()->constant(), c.item.height);
        EXPECT_EQ(preview->collectionViewWidth.lock()->constant(), c.area.width);
        EXPECT_EQ(strip()->frame().height(), c.item.height);
        switcher->backToLastSegue();
        settle();
    }
}

TEST_F(PreviewViewControllerTest, ScrollingMovesTheIndicatorToThePageInTheMiddle)
{
    openLocal("Long.docx", pagesOf(5));
    push();
    ASSERT_EQ(preview->numRepresentedPages(), 5);
    EXPECT_EQ(preview->currentPage(), 0);

    auto page2 = strip()->frameForItemAtIndexPath(ui::IndexPath::forItem(2, 0));
    double middle = strip()->bounds().width() / 2;
    strip()->setContentOffset({ page2.midX() - middle, 0 });
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(text("pages"), "PAGE 3 OF 5");

    // Between pages 2 and 3: the gap keeps the page as it was.
    strip()->setContentOffset({ page2.maxX() + 1 - middle, 0 });
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(text("pages"), "PAGE 3 OF 5");
}

TEST_F(PreviewViewControllerTest, APageTapClosesThePreviewAndOpensTheDocumentScreenOnThatPage)
{
    openLocal("Long.docx", pagesOf(5));
    push();
    std::weak_ptr<PreviewViewController> weak = preview;

    selectPage(3);
    preview.reset();
    settle(0.5);

    EXPECT_FALSE(switcher->pushedChild());
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->session(), session);
    EXPECT_TRUE(std::dynamic_pointer_cast<Settings>(screen->settings()));
    EXPECT_TRUE(screen->buttonWithIdentifier("saveAsButton")) << "the application's handlers are installed";
    EXPECT_TRUE(screen->buttonWithIdentifier("shareButton"));
    auto pages = find<ui::ScrollView>("documentPages");
    auto page3 = find("page3");
    ASSERT_TRUE(pages && page3);
    EXPECT_EQ(pages->contentOffset().y, page3->frame().y() - 12);
    EXPECT_FALSE(weak.lock()) << "the preview goes with the container's hold on it";
}

TEST_F(PreviewViewControllerTest, TappingAVisiblePageCellOpensItsPage)
{
    openLocal("Long.docx", pagesOf(2));
    push();
    auto cell = strip()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(cell);
    auto b = cell->bounds();
    ASSERT_TRUE(window->tapAt(cell->convertPointToView({ b.midX(), b.midY() }, nullptr)));
    settle(0.5);
    ASSERT_TRUE(documentScreen());
}

TEST_F(PreviewViewControllerTest, APageTheEngineCannotOpenLeavesTheUserAtThePanel)
{
    openLocal("Long.docx", pagesOf(3));
    push();
    session->close();
    selectPage(1);
    settle(0.5);
    EXPECT_FALSE(switcher->pushedChild());
    EXPECT_FALSE(switcher->presentedViewController());
}

TEST_F(PreviewViewControllerTest, WhileTheDeleteQuestionIsUpOnlyBackWorks)
{
    openLocal("Deck.pptx", pagesOf(3));
    push();
    press("deleteButton");
    ASSERT_EQ(action->calls, std::vector<std::string> { "delete " + record->displayPath() });
    EXPECT_TRUE(preview->actionInProgress());

    for (const char* button : { "copyButton", "renameButton", "deleteButton", "shareButtonTablet", "printButtonTablet",
             "slideShowButtonTablet" })
        press(button);
    selectPage(0);
    settle(0.5);
    EXPECT_EQ(action->calls.size(), 1u);
    EXPECT_FALSE(ui::PrintInteractionController::sharedPrintController().isPresented());
    EXPECT_FALSE(switcher->presentedViewController());
    EXPECT_EQ(switcher->pushedChild(), preview);

    action->cancelled();
    EXPECT_FALSE(preview->actionInProgress());
    press("copyButton");
    press("shareButtonTablet");
    EXPECT_EQ(action->calls, (std::vector<std::string> { "delete " + record->displayPath(),
                                 "copy " + record->displayPath(), "share " + record->displayPath() }));
    EXPECT_EQ(action->shareAnchor, find("shareButtonTablet"));

    press("deleteButton");
    press("backButton");
    settle(0.5);
    EXPECT_FALSE(switcher->pushedChild()) << "back works during the question";
}

TEST_F(PreviewViewControllerTest, ADeleteClosesThePreviewAndAFailedOneLeavesItUsable)
{
    openLocal("Letter.docx", pagesOf(1));
    push();
    press("deleteButton");
    ASSERT_TRUE(action->deleted);
    auto failed = std::exchange(action->deleted, nullptr);
    failed(false);
    settle(0.5);
    EXPECT_TRUE(switcher->pushedChild()) << "the failure is reported over the preview, which stays";

    press("deleteButton");
    ASSERT_TRUE(action->deleted) << "the buttons are free again";
    action->deleted(true);
    settle(0.5);
    EXPECT_FALSE(switcher->pushedChild());
}

// The document's pending edits go with it to its new name.
TEST_F(PreviewViewControllerTest, RenameShowsTheNewFileAndKeepsTheOtherFacts)
{
    openLocal("Old Name.docx", pagesOf(2), std::string(2048, 'x'));
    push();
    record->setRequiresCopyBack(true);
    auto sizeBefore = text("fileSize");
    auto pagesBefore = text("pages");

    press("renameButton");
    ASSERT_TRUE(action->renamed);
    auto renamed = document("Renamed/New Name.docx", "y");
    action->renamed(renamed);

    EXPECT_EQ(text("fileName"), "New Name.docx");
    EXPECT_EQ(text("filePath"), *renamed->displayPath());
    EXPECT_TRUE(record->relativeUserPath()->isEqual(*renamed));
    EXPECT_TRUE(record->requiresCopyBack());
    EXPECT_EQ(text("fileSize"), sizeBefore);
    EXPECT_EQ(text("lastViewed"), "Never");
    EXPECT_EQ(text("pages"), pagesBefore);
    EXPECT_EQ(preview->session(), session);

    // Both changes reached the archive.
    auto recent = relaunch()->recentFiles();
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_TRUE(recent[0]->relativeUserPath()->isEqual(*renamed));
    EXPECT_TRUE(recent[0]->requiresCopyBack());
}

TEST_F(PreviewViewControllerTest, CopyPassesNoCompletionAndLeavesThePreviewAlone)
{
    openLocal("Letter.docx", pagesOf(1));
    push();
    press("copyButton");
    EXPECT_EQ(action->calls, std::vector<std::string> { "copy " + record->displayPath() });
    EXPECT_EQ(switcher->pushedChild(), preview);
}

TEST_F(PreviewViewControllerTest, SessionErrorsGoToTheEnginesAlertOverThePreview)
{
    openLocal("Letter.docx", pagesOf(1));
    push();
    backend->lastDocument()->reportError(vexo::ErrorCannotOpen);
    settle(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(switcher->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), vexo::TULKDocErrorHandler::messageForError(vexo::ErrorCannotOpen));
}

TEST_F(PreviewViewControllerTest, ButtonsSitInTheTopBarWhenRegularAndTheBottomBarWhenCompact)
{
    openLocal("Deck.pptx", pagesOf(2));
    push();
    for (const char* phone : { "shareButtonPhone", "printButtonPhone", "slideShowButtonPhone" })
        EXPECT_TRUE(find(phone)->isHidden()) << phone;
    for (const char* tablet : { "shareButtonTablet", "printButtonTablet", "slideShowButtonTablet" })
        EXPECT_FALSE(find(tablet)->isHidden()) << tablet;

    // Wide enough for titles: each is whole, and the buttons stay apart.
    window->setSize({ 1280, 800 });
    settle();
    double right = 0;
    for (const char* id : { "copyButton", "renameButton", "deleteButton", "shareButtonTablet", "printButtonTablet",
             "slideShowButtonTablet" }) {
        auto button = std::dynamic_pointer_cast<ui::Button>(find(id));
        ASSERT_TRUE(button && button->currentTitle()) << id;
        EXPECT_GE(button->frame().width(), button->sizeThatFits({}).width) << id;
        EXPECT_GE(button->frame().x(), right) << id;
        right = button->frame().maxX();
    }

    window->setSize({ 390, 844 });
    settle();
    for (const char* phone : { "shareButtonPhone", "printButtonPhone", "slideShowButtonPhone" }) {
        EXPECT_FALSE(find(phone)->isHidden()) << phone;
        EXPECT_GT(find(phone)->frame().y(), find("documentArea")->frame().maxY()) << phone;
    }
    for (const char* tablet : { "shareButtonTablet", "printButtonTablet", "slideShowButtonTablet" })
        EXPECT_TRUE(find(tablet)->isHidden()) << tablet;
    // The strip follows the narrower area.
    EXPECT_EQ(preview->collectionViewWidth.lock()->constant(), find("documentArea")->frame().width());
    EXPECT_LE(preview->layout.lock()->itemSize().width, find("documentArea")->frame().width() - 60 + 1e-9);
}

TEST_F(PreviewViewControllerTest, BackPopsThePreviewAndNothingKeepsItAlive)
{
    openLocal("Letter.docx", pagesOf(3));
    push();
    std::weak_ptr<PreviewViewController> weak = preview;
    preview.reset();
    action.reset();
    press("backButton");
    settle(0.5);
    EXPECT_FALSE(switcher->pushedChild());
    EXPECT_FALSE(weak.lock());
}

}  // namespace
