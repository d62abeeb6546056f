/*
 * Runs the preview for one document session. It is made from a storyboard, fills in the file's
 * facts on each appearance, and keeps the page strip in step with the page count the session
 * reports while loading. Counts flow from the session's progress block through progress and
 * setNumPages to addNewPages. addNewPages inserts strip items only after layoutDocArea has sized
 * the strip, which clears docAreaNeedsLayout_. The renderer draws bitmaps into the visible cells
 * through iteratePages and stores them in the session. Button actions go through the FileAction
 * and the switcher. actionInProgress_ blocks every action except back while a delete waits for its
 * answer.
 */
#include "ui/document/PreviewViewController.h"

#include "engine/AppDocumentViewController.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "ui/browser/FileAction.h"
#include "ui/document/PreviewScene.h"
#include "ui/document/SaveViewController.h"
#include "ui/home/HomePanelSwitcher.h"

#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/Storyboard.h"
#include "vexo/DocType.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/TULKDocTypeDetail.h"
#include "vexo/TULKPrintPageRenderer.h"
#include "vexo/TULKViewRenderer.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOPageView.h"
#include "vexo/VEXOSlideShowViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace orvanta {

namespace {

// Doing nothing for a button that is already gone; once removed, the scene's layout leaves it out.
void removeFromSuperview(const std::weak_ptr<ui::Button>& button)
{
    if (auto view = button.lock())
        view->removeFromSuperview();
}

}  // namespace

void PreviewViewController::registerStoryboard()
{
    ui::StoryboardDefinition definition;
    definition.initialScene = SceneIdentifier;
    // The scene's views are built in code by PreviewScene::loadView, not loaded from a file.
    definition.scenes.emplace(SceneIdentifier, ui::StoryboardScene::of<PreviewViewController>(PreviewScene::loadView));
    ui::Storyboard::registerStoryboard(StoryboardName, std::move(definition));
}

std::shared_ptr<PreviewViewController> PreviewViewController::viewControllerForSession(
    const std::shared_ptr<vexo::VEXODocSession>& session)
{
    // The storyboard ships with the application; registering it here as well
    // keeps a caller that comes before the main storyboard's set-up working.
    if (!ui::Storyboard::isRegistered(StoryboardName))
        registerStoryboard();
    auto preview = std::dynamic_pointer_cast<PreviewViewController>(
        ui::Storyboard::storyboardWithName(StoryboardName)->instantiateViewControllerWithIdentifier(SceneIdentifier));
    // The session and a file action made for this preview are set before it is shown, since
    // viewWillAppear reads the session.
    preview->setSession(session);
    preview->setFileAction(FileAction::fileActionFromViewController(preview));
    return preview;
}

// Examples: 1024 stays "1024.0 bytes" because the test is strictly greater. 1536 becomes "1.5 KB".
// Five gigabytes stops at the last unit as "5120.0 MB". Zero and negative counts stay in bytes.
std::string PreviewViewController::fileSizeText(std::int64_t bytes)
{
    static const char* const units[] = { "bytes", "KB", "MB" };
    double x = static_cast<double>(bytes);
    int unit = 0;
    // The first test is on the exact count, the later ones on the quotient.
    if (bytes > 1024) {
        do {
            x /= 1024;
            ++unit;
        } while (x > 1024 && unit < 2);
    }
    // to_chars ignores the locale: the decimal separator is always a full stop.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " " + units[unit];
}

std::shared_ptr<vexo::VEXODoc> PreviewViewController::doc() const
{
    return session_ ? session_->doc() : nullptr;
}

std::shared_ptr<AppFileState> PreviewViewController::record() const
{
    // This is null when there is no session or when the session's file state is not an
    // AppFileState; the file buttons then do nothing.
    return session_ ? std::dynamic_pointer_cast<AppFileState>(session_->fileState()) : nullptr;
}

void PreviewViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // The strip outlet is set by loadView, so the cell class is registered once the view exists.
    if (auto strip = collectionView.lock())
        strip->registerCellClass<vexo::VEXOPageView>(PageCellIdentifier);
}

void PreviewViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    auto document = doc();
    // Without a document the type counts as unsupported, so the slide show buttons go and the
    // unsupported icon and colour are used.
    int type = document ? document->docType() : static_cast<int>(vexo::DocTypeUnsupported);

    // Slide show is only offered for the two presentation types. Buttons are removed rather than
    // hidden, so a later appearance does not bring them back.
    if (type != vexo::DocTypePpt && type != vexo::DocTypePptx) {
        removeFromSuperview(slideShowButtonPhone);
        removeFromSuperview(slideShowButtonTablet);
    }

    // A test's source takes the place of the default settings. Only a Settings object carries the
    // print and share switches; any other settings leave both buttons in place.
    auto settings = settingsSource_ ? settingsSource_() : DocumentSettingsFactory::defaultDocumentSettings();
    if (auto appSettings = std::dynamic_pointer_cast<Settings>(settings)) {
        if (!appSettings->printingEnabled()) {
            removeFromSuperview(printButtonPhone);
            removeFromSuperview(printButtonTablet);
        }
        if (!appSettings->shareEnabled()) {
            removeFromSuperview(shareButtonPhone);
            removeFromSuperview(shareButtonTablet);
        }
    }

    // The type's colour tints both fact icons and colours the name and path, tying the screen to
    // the document's type.
    auto color = vexo::TULKDocTypeDetail::docTypeColor(type);
    if (auto icon = docType.lock())
        icon->setImage(ui::imageNamed(vexo::TULKDocTypeDetail::docTypeIcon(type)));
    for (const auto& icon : { lastViewedIcon.lock(), fileSizeIcon.lock() }) {
        if (icon)
            icon->setTintColor(color);
    }
    for (const auto& label : { fileName.lock(), filePath.lock() }) {
        if (label)
            label->setTextColor(color);
    }

    auto file = record();
    showFileName(file ? file->displayPath() : std::string());
    if (auto label = fileSize.lock()) {
        auto userFile = file ? file->relativeUserPath() : nullptr;
        // With no record or no user file the size reads "0.0 bytes".
        label->setText(fileSizeText(userFile ? userFile->fileSize() : 0));
    }
    if (auto label = lastViewed.lock()) {
        auto viewed = file ? file->lastViewed() : std::nullopt;
        label->setText(viewed ? viewed->shortDateString() : platform::localized("Never"));
    }
    if (auto label = pages.lock())
        label->setText(platform::localized("LOADING..."));

    // The count restarts at zero before the area is marked. Pages that arrive afterwards wait for
    // the next layoutDocArea before the strip takes them.
    setNumPages(0);
    currentPage_ = 0;
    docAreaNeedsLayout_ = true;

    // Without a session nothing loads, and the indicator keeps showing its loading text.
    if (!session_)
        return;
    auto weak = std::weak_ptr<PreviewViewController>(selfAs<PreviewViewController>());
    // Both blocks hold the preview weakly, so an open session does not keep a dismissed preview
    // alive.
    session_->setProgressBlock([weak](std::int64_t count, bool complete) {
        if (auto self = weak.lock())
            self->progress(count, complete);
    });
    errorHandler_ = vexo::TULKDocErrorHandler::errorHandlerForViewController(self(), document);
    session_->setErrorBlock([weak](int code) {
        auto self = weak.lock();
        if (self && self->errorHandler_)
            self->errorHandler_->handlerError(code);
    });
    // A new renderer is made on each appearance and replaces the earlier one.
    renderer_ = std::make_shared<vexo::TULKViewRenderer>(selfAs<PreviewViewController>(), document);
    renderer_->triggerRender();
}

void PreviewViewController::viewWillLayoutSubviews()
{
    ui::ViewController::viewWillLayoutSubviews();
    PreviewScene::layout(*this, traitCollection().horizontalSizeClass == ui::SizeClass::Compact);
}

void PreviewViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // Every layout pass can change the area's size, so the strip is resized. With no pages yet,
    // this waits until progress reports some.
    docAreaNeedsLayout_ = true;
    if (numPages_ > 0)
        layoutDocArea();
}

void PreviewViewController::showFileName(const std::string& displayPath)
{
    if (auto label = fileName.lock())
        label->setText(platform::Path::lastPathComponent(displayPath));
    if (auto label = filePath.lock())
        label->setText(displayPath);
}

void PreviewViewController::progress(std::int64_t count, bool complete)
{
    // A repeat of the current count while loading is ignored; the completion report always goes
    // through.
    if (count == numPages_ && !complete)
        return;
    // The strip is resized before the new count is taken, so pages it already shows keep current
    // sizes. On the first report of pages the old count is 0, so this is skipped and the request
    // below triggers the layout.
    if (numPages_ > 0 && docAreaNeedsLayout_)
        layoutDocArea();
    // While the area still needs layout, this only records the count; viewDidLayoutSubviews then
    // calls layoutDocArea, which inserts the items.
    setNumPages(count);
    loadingComplete_ = complete;
    updatePageIndicator();
    // The slide show gets each new count, and it only learns of the count at all while it is open.
    if (auto show = slideShow())
        show->updatePageCount(count, complete);
    // Pages asked for while the engine was still loading may have come back
    // empty; an ordinary pass draws whatever visible page still lacks its image.
    if (renderer_)
        renderer_->triggerRender();
    // The pages wait for a layout pass of the strip; ask for one, as a change of
    // the indicator's text would on a platform that sizes labels by their text.
    if (docAreaNeedsLayout_ && numPages_ > 0 && isViewLoaded())
        viewIfLoaded()->setNeedsLayout();
}

void PreviewViewController::setNumPages(std::int64_t numPages)
{
    numPages_ = numPages;
    if (!docAreaNeedsLayout_)
        addNewPages();
}

void PreviewViewController::addNewPages()
{
    // The strip only grows: a smaller count leaves items that are already shown in place.
    if (numRepresentedPages_ >= numPages_)
        return;
    std::vector<ui::IndexPath> added;
    // Only the missing items are made. For example, with 3 represented and 7 pages, items 3 to 6
    // are inserted.
    for (auto item = numRepresentedPages_; item < numPages_; ++item)
        added.push_back(ui::IndexPath::forItem(static_cast<int>(item), 0));
    // The data source must already give the new count when the strip asks.
    numRepresentedPages_ = numPages_;
    if (auto strip = collectionView.lock())
        strip->insertItemsAtIndexPaths(added);
    if (renderer_) {
        // A full pass followed by an ordinary one lets the new cells get images.
        renderer_->forceRender();
        renderer_->triggerRender();
    }
}

void PreviewViewController::layoutDocArea()
{
    // The flag is cleared before the outlet check, so a missing outlet does not cause a retry on
    // every progress report.
    docAreaNeedsLayout_ = false;
    auto area = documentArea.lock();
    auto strip = collectionView.lock();
    auto flow = layout.lock();
    if (!area || !strip || !flow)
        return;
    // The area's pending layout is applied first, so its frame reflects this pass.
    area->layoutIfNeeded();
    double areaWidth = area->frame().width();
    double areaHeight = area->frame().height();

    auto document = doc();
    // The first page's size is used for every item in the strip.
    auto page = document ? document->getPage(0, nullptr).size : vexo::PageSize {};
    // The aspect is limited to 8:1 either way, so a very long or very thin page still gets a
    // visible item.
    double w = std::min(page.width, PreviewMaxPageAspect * page.height);
    double h = std::min(page.height, PreviewMaxPageAspect * page.width);
    // A page without a usable size, or an area too narrow for the margins,
    // gives an empty strip rather than sizes that are negative or infinite.
    double aspect = 1;
    double side = 0;
    if (w > 0 && h > 0) {
        aspect = w / h;
        // The item height fills the area unless the width, less the 60-point margin, is the limit.
        // For example, a 612 × 792 page (aspect 0.773) in a 375 × 363 area gets min(363, 315 /
        // 0.773 ≈ 407.6) = 363, which makes the item about 280.5 × 363.
        side = std::max(0.0, std::min(areaHeight, (areaWidth - PreviewStripHorizontalMargin) / aspect));
    }
    // The inset centres one item in the area; in the example, (375 − 280.5) / 2 ≈ 47.2.
    double inset = std::max(0.0, (areaWidth - aspect * side) / 2);

    if (auto height = collectionViewHeight.lock())
        height->setConstant(side);
    if (auto width = collectionViewWidth.lock())
        width->setConstant(std::max(0.0, areaWidth));
    flow->setItemSize({ aspect * side, side });
    flow->setScrollDirection(ui::ScrollDirection::Horizontal);
    // A strip still at its start keeps the first page in the middle.
    bool atStart = strip->contentOffset().x <= -strip->contentInset().left + 0.5;
    strip->setContentInset({ 0, inset, 0, inset });
    strip->setNeedsLayout();
    area->layoutIfNeeded();
    // The first page is put back in the centre under the new inset.
    if (atStart && strip->contentOffset().x != -inset)
        strip->setContentOffset({ -inset, 0 });
    // Items are inserted only now that the strip has its size, which is why setNumPages waits for
    // this step.
    addNewPages();
    forceRenderLater();
}

void PreviewViewController::forceRenderLater()
{
    auto weak = std::weak_ptr<PreviewViewController>(selfAs<PreviewViewController>());
    // The pass runs later on the main queue using whatever renderer is current then. It does
    // nothing if the preview is gone.
    platform::MainQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self || !self->renderer_)
            return;
        self->renderer_->forceRender();
        self->renderer_->triggerRender();
    });
}

void PreviewViewController::updatePageIndicator()
{
    auto label = pages.lock();
    if (!label)
        return;
    // Pages are shown counting from one. For example, currentPage_ 0 with 12 pages gives the
    // localized form of "PAGE 1 OF 12".
    if (numPages_ >= 1)
        label->setText(platform::localizedStringWithFormat(platform::localized("PAGE %d OF %d"), { currentPage_ + 1, numPages_ }));
    else
        label->setText(platform::localized("NO PAGES"));
}

int PreviewViewController::numberOfSectionsInCollectionView(ui::CollectionView&)
{
    return 1;
}

int PreviewViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    // The strip counts represented pages, not numPages_, so it never asks for an item that has not
    // been inserted.
    return static_cast<int>(numRepresentedPages_);
}

std::shared_ptr<ui::CollectionViewCell> PreviewViewController::cellForItemAtIndexPath(ui::CollectionView& strip,
    const ui::IndexPath& indexPath)
{
    // Reused cells get the document and border set again each time, since a dequeued cell may be
    // new.
    auto cell = strip.dequeueReusableCellWithReuseIdentifier(PageCellIdentifier, indexPath);
    if (auto page = std::dynamic_pointer_cast<vexo::VEXOPageView>(cell)) {
        page->setMaxAspect(PreviewMaxPageAspect);
        page->setDoc(doc());
        // A hairline keeps a white page apart from the strip's light background.
        page->layer().setBorderWidth(1);
        page->layer().setBorderColor(ui::Color::rgba(0.82, 0.84, 0.87));
        // Named for automation and accessibility, since a page shows no text.
        page->setAccessibilityIdentifier("previewPage" + std::to_string(indexPath.item));
    }
    // Every cell request schedules a forced render, so a cell that scrolls in gets drawn.
    forceRenderLater();
    return cell;
}

void PreviewViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // Page taps are ignored while a delete waits for its answer.
    if (actionInProgress_)
        return;
    // The container lets go of the preview in the first step; this keeps it
    // (and its session) until the document screen is on its way.
    auto keepAlive = selfAs<PreviewViewController>();
    auto container = switcher();
    // The preview is closed first and the document screen is presented afterwards.
    if (container)
        container->backToLastSegue();
    auto controller = AppDocumentViewController::viewControllerForSession(session_, indexPath.item);
    // If no document screen can be made, the preview is already closed and nothing opens.
    if (!controller)
        return;
    // This uses the default document settings, not the preview's settings source.
    SaveViewController::setOrvantaHandlers(controller, DocumentSettingsFactory::defaultDocumentSettings());
    if (container)
        container->presentViewController(controller);
}

void PreviewViewController::scrollViewDidScroll(ui::ScrollView&)
{
    auto area = documentArea.lock();
    auto strip = collectionView.lock();
    if (area && strip) {
        // The area's centre is converted into strip coordinates, and the page under it counts as
        // current. A point between pages leaves the current page unchanged.
        auto centre = area->convertPointToView(area->bounds().center(), strip.get());
        auto item = strip->indexPathForItemAtPoint(centre);
        if (item && item->item != currentPage_) {
            currentPage_ = item->item;
            updatePageIndicator();
        }
    }
    // Every scroll asks for a render, so pages coming into view get drawn.
    if (renderer_)
        renderer_->triggerRender();
}

void PreviewViewController::iteratePages(const PageVisitor& visitor)
{
    auto strip = collectionView.lock();
    if (!strip)
        return;
    // Only visible cells are given to the renderer; a cell without an index path is skipped.
    for (const auto& cell : strip->visibleCells()) {
        if (auto indexPath = strip->indexPathForCell(*cell))
            visitor(indexPath->item, *cell, cell->frame());
    }
}

ui::Point PreviewViewController::contentOffset() const
{
    auto strip = collectionView.lock();
    return strip ? strip->contentOffset() : ui::Point {};
}

vexo::VEXODocSession::Bitmaps PreviewViewController::bitmaps() const
{
    // Without a session the bitmaps are empty, and setBitmaps drops what it is given.
    return session_ ? session_->bitmaps() : vexo::VEXODocSession::Bitmaps {};
}

void PreviewViewController::setBitmaps(vexo::VEXODocSession::Bitmaps bitmaps)
{
    if (session_)
        session_->setBitmaps(std::move(bitmaps));
}

void PreviewViewController::backButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    if (auto container = switcher())
        container->backToLastSegue();
}

void PreviewViewController::copyButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    auto file = record();
    // Copy, rename, delete and share all need a record and a file action, and none runs while a
    // delete is pending.
    if (actionInProgress_ || !file || !fileAction_)
        return;
    // The copy is started without a completion, so the preview does not change afterwards.
    fileAction_->copyFile(file->relativeUserPath(), nullptr);
}

void PreviewViewController::renameButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    auto file = record();
    if (actionInProgress_ || !file || !fileAction_)
        return;
    auto weak = std::weak_ptr<PreviewViewController>(selfAs<PreviewViewController>());
    fileAction_->renameFile(file->relativeUserPath(), [weak](const AppFileRef& renamed) {
        auto self = weak.lock();
        auto record = self ? self->record() : nullptr;
        if (!record || !renamed)
            return;
        // Edits the document holds for its file go with it to the new name.
        record->followUserFile(renamed);
        if (auto database = record->database())
            database->save();
        // The new name is shown at once; a renamed file without a display path shows empty text.
        self->showFileName(renamed->displayPath().value_or(std::string()));
    });
}

void PreviewViewController::deleteButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    auto file = record();
    if (actionInProgress_ || !file || !fileAction_)
        return;
    // This is set before asking, so every other action is ignored until the delete finishes or is
    // cancelled.
    actionInProgress_ = true;
    auto weak = std::weak_ptr<PreviewViewController>(selfAs<PreviewViewController>());
    fileAction_->deleteFile(
        file->relativeUserPath(),
        [weak](bool ok) {
            // A deleted file is no longer one to preview. After a failure, which
            // the file action reports, the preview stays with its buttons free.
            auto self = weak.lock();
            if (!self)
                return;
            if (!ok) {
                self->actionInProgress_ = false;
                return;
            }
            if (auto container = self->switcher())
                container->backToLastSegue();
        },
        // Holds the preview, so that a cancelled question always frees its buttons.
        [self = selfAs<PreviewViewController>()] { self->actionInProgress_ = false; });
}

void PreviewViewController::shareButtonWasTapped(const std::shared_ptr<ui::Button>& sender)
{
    auto file = record();
    if (actionInProgress_ || !file || !fileAction_)
        return;
    // The tapped button is passed along, so the share sheet can be anchored to whichever share
    // button was used.
    fileAction_->shareFile(file->relativeUserPath(), sender);
}

void PreviewViewController::printButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    if (actionInProgress_)
        return;
    // The print controller is shared by the whole app. It gets a fresh page renderer for the
    // document each time, and its completion is ignored.
    auto& printer = ui::PrintInteractionController::sharedPrintController();
    printer.setPrintPageRenderer(std::make_shared<vexo::TULKPrintPageRenderer>(doc()));
    printer.setShowsPageRange(true);
    printer.presentAnimated(true, [](ui::PrintInteractionController&, bool, const std::optional<std::string>&) {});
}

void PreviewViewController::slideShowButtonWasTapped(const std::shared_ptr<ui::Button>&)
{
    if (actionInProgress_)
        return;
    auto show = vexo::VEXOSlideShowViewController::viewControllerForSession(session_);
    if (!show)
        return;
    // Kept weakly, so that progress can forward counts while the slide show is open.
    slideShow_ = show;
    presentViewController(show, true);
    // The count so far is sent at once, since progress forwards only later changes.
    show->updatePageCount(numPages_, loadingComplete_);
}

}  // namespace orvanta
