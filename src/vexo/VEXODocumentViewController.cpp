/*
 * Shows one session's document on screen: a toolbar row over a scroll view of page views, with
 * views for the caret, its halo, the cell cursor and the selection laid over the pages. loadView
 * connects session callbacks to the controller weakly. Change notices rebuild the toolbar and the
 * layout, edit marks move the mark views, and redraw reports mark tiles stale so that renderPages
 * asks the backend for them again. Pages are drawn in tiles, only near what shows and with at most
 * MostTilesInFlight requests at once. Input is turned into page coordinates through pageScale and
 * sent to the backend document. Saving, sending and closing go through the session and the file
 * state, with alerts for failures and unsaved work.
 */
#include "vexo/VEXODocumentViewController.h"

#include "vexo/BackendDocument.h"
#include "vexo/DocType.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/TULKFileState.h"
#include "vexo/TULKPasteboard.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentSettings.h"
#include "vexo/VEXOLib.h"
#include "vexo/VEXOPageView.h"
#include "vexo/PageTiling.h"

#include "platform/base/Image.h"
#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ToolbarRow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vexo {

namespace {

constexpr double ToolbarHeight = 44;
constexpr double PageGap = 12;
// A sheet's cells at their own size: a point of the sheet is a point of the
// screen at the desktop's usual 96 dots an inch.
constexpr double SheetScale = 96.0 / 72;
// Room shown past the cell cursor, so that the cells beside it show too.
constexpr double SheetMargin = 96;
// Each zoom in or out multiplies or divides by this, kept between 0.5 and 4 times the fitted size.
constexpr double ZoomStep = 1.25;
constexpr double MinimumZoom = 0.5;
constexpr double MaximumZoom = 4;
// Tiles asked of the engine at once; more wait for these to come back, so
// that a fast scroll does not queue drawing of what has gone by.
constexpr int MostTilesInFlight = 48;
// Least width of the caret view in points, because a caret mark may have no width.
constexpr double CaretWidth = 2;
// The light band on each side of the dark caret, so that it shows on dark
// backgrounds (a coloured title banner) as well as on white paper.
constexpr double CaretHaloWidth = 1;
// Room kept between the caret and the edge when the pages scroll to it.
constexpr double FollowMargin = 24;

// Mark views ignore touches, so taps reach the page beneath them, and they start hidden until a
// mark places them.
std::shared_ptr<ui::View> makeMarkView(const char* identifier)
{
    auto view = std::make_shared<ui::View>();
    view->setAccessibilityIdentifier(identifier);
    view->setUserInteractionEnabled(false);
    view->setHidden(true);
    return view;
}

// Turns the scroll view's delegate calls into one plain callback.
class ScrollObserver : public ui::ScrollViewDelegate {
public:
    explicit ScrollObserver(std::function<void()> scrolled) : scrolled_(std::move(scrolled)) {}
    void scrollViewDidScroll(ui::ScrollView&) override { scrolled_(); }

private:
    std::function<void()> scrolled_;
};

}  // namespace

std::shared_ptr<VEXODocumentViewController> VEXODocumentViewController::viewControllerForSession(
    const std::shared_ptr<VEXODocSession>& session, std::int64_t openOnPage)
{
    // A closed session gets no screen.
    if (!session || session->isClosed())
        return nullptr;
    auto controller = std::make_shared<VEXODocumentViewController>(session, openOnPage);
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return controller;
}

// A negative opening page becomes 0, which layoutPages treats as nothing to scroll to.
VEXODocumentViewController::VEXODocumentViewController(std::shared_ptr<VEXODocSession> session, std::int64_t openOnPage)
    : session_(std::move(session))
    , openOnPage_(std::max<std::int64_t>(0, openOnPage))
    , settings_(session_->docSettings())
{
}

VEXODocumentViewController::~VEXODocumentViewController()
{
    // Token 0 means no observer was added, since tokens start at 1.
    if (observer_)
        session_->removeChangeObserver(observer_);
}

bool VEXODocumentViewController::documentHasBeenModified() const
{
    // Shown-only documents are never reported as modified, whatever the backend says.
    return !showsOnly() && session_->doc()->hasBeenModified();
}

bool VEXODocumentViewController::showsOnly() const
{
    // PDFs, images and metafiles are only shown: no typing, editing keys, taps or drags reach the
    // backend for them.
    int type = session_->fileState()->docType();
    return type == DocTypePdf || type == DocTypeImage || type == DocTypeMetafile;
}

void VEXODocumentViewController::loadView()
{
    auto root = std::make_shared<ui::View>();
    root->setBackgroundColor(ui::Color::white(0.92));
    root->setAccessibilityIdentifier("documentScreen");
    pages_ = std::make_shared<ui::ScrollView>();
    pages_->setAccessibilityIdentifier("documentPages");
    root->addSubview(pages_);
    caretView_ = makeMarkView("caret");
    caretView_->setBackgroundColor(ui::Color::white(0.1));
    caretHaloView_ = makeMarkView("caretHalo");
    caretHaloView_->setBackgroundColor(ui::Color::whiteColor());
    cellCursorView_ = makeMarkView("cellCursor");
    cellCursorView_->layer().setBorderWidth(2);
    cellCursorView_->layer().setBorderColor(ui::Color::rgba(0.13, 0.45, 0.85));
    // Added in this order so the caret ends up on top; layoutEditMarks raises them again in the
    // same order after selection views are added.
    pages_->addSubview(cellCursorView_);
    pages_->addSubview(caretHaloView_);
    pages_->addSubview(caretView_);
    toolbar_ = std::make_shared<ui::ToolbarRow>();
    toolbar_->setBackgroundColor(ui::Color::white(0.98));
    toolbar_->setAccessibilityIdentifier("documentToolbar");
    root->addSubview(toolbar_);
    setView(root);

    // Every callback installed below holds the controller weakly, so neither the session nor the
    // views keep a dismissed screen alive.
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    // What scrolls into view is drawn as it comes.
    scrollObserver_ = std::make_shared<ScrollObserver>([weak] {
        if (auto self = weak.lock())
            self->renderPages();
    });
    pages_->setDelegate(scrollObserver_);
    toolbar_->setOverflowHandler([weak](const std::vector<std::shared_ptr<ui::Button>>& hidden, ui::Button& more) {
        if (auto self = weak.lock())
            self->showOverflowMenu(hidden, more);
    });
    // The token is kept so that the destructor can remove the observer.
    observer_ = session_->addChangeObserver([weak] {
        if (auto self = weak.lock()) {
            self->buildToolbar();
            self->layoutPages();
            self->showLoadFailure();
        }
    });
    session_->setEditMarksHandler([weak](const EditMarks& marks) {
        if (auto self = weak.lock())
            self->showEditMarks(marks);
    });
    // An error while the document shows (the engine failing on an edit) is
    // told as it comes; one before anything loaded closes the screen instead.
    session_->setErrorBlock([weak](int code) {
        auto self = weak.lock();
        // An error reaches an alert only after the screen has appeared once, with pages loaded and
        // the session open; a failure before any page is left to showLoadFailure.
        if (self && self->shownOnce_ && self->session_->loadedPages() > 0 && !self->session_->isClosed())
            self->showError(code);
    });
    // The office takes input in its own time: the pages render again when it
    // reports them redrawn, not after a guessed wait.
    session_->setRedrawHandler([weak](std::optional<PageMark> region) {
        if (auto self = weak.lock())
            self->refreshPages(region);
    });
    session_->setLinkHandler([weak](const std::string& link) {
        auto self = weak.lock();
        if (!self || !self->openUrlHandler_)
            return;
        // A link that does not parse as a URL is dropped.
        if (auto url = platform::Url::parse(link))
            self->openUrlHandler_(self, *url);
    });
    // Created once the view is set, for the doc whose errors it reports.
    errorHandler_ = TULKDocErrorHandler::errorHandlerForViewController(self(), session_->doc());
}

void VEXODocumentViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Rebuilt each time the screen appears, because handlers set in the meantime may show or hide
    // buttons.
    buildToolbar();
}

void VEXODocumentViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    // The file state is told that the document was shown; then the screen takes the keys and shows
    // the current edit marks.
    session_->documentWasShown();
    becomeFirstResponder();
    showEditMarks(session_->doc()->backendDocument().editMarks());
    // Set before showLoadFailure, which does nothing until then, so an error that came before the
    // screen appeared is shown here.
    shownOnce_ = true;
    showLoadFailure();
}

// A document that never loaded leaves nothing to show: the user hears why,
// and the screen closes with the alert. Nothing was edited here, so saved
// changes still waiting for their copy back stay with the working copy.
void VEXODocumentViewController::showLoadFailure()
{
    auto error = session_->lastError();
    // Shown at most once: only after the screen has appeared, only for an error with no page
    // loaded, and only while the session is open.
    if (!shownOnce_ || loadFailureShown_ || !error || session_->loadedPages() > 0 || session_->isClosed())
        return;
    loadFailureShown_ = true;
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    // The session closes when the alert's completion runs, unless something else has closed it
    // first.
    errorHandler_->handlerError(*error, [weak] {
        if (auto self = weak.lock(); self && !self->session_->isClosed())
            self->closeSession(false);
    });
}

void VEXODocumentViewController::viewDidLayoutSubviews()
{
    auto bounds = view()->bounds();
    toolbar_->setFrame(ui::Rect(0, 0, bounds.width(), ToolbarHeight));
    // The pages fill what the toolbar leaves, never with a negative height.
    pages_->setFrame(ui::Rect(0, ToolbarHeight, bounds.width(), std::max(0.0, bounds.height() - ToolbarHeight)));
    layoutPages();
}

void VEXODocumentViewController::buildToolbar()
{
    if (!toolbar_)
        return;
    struct Entry {
        const char* identifier;
        const char* title;
        bool shown;
        // Member function that the button's target calls on the controller.
        void (VEXODocumentViewController::*action)();
    };
    bool readonly = session_->fileState()->isReadonly();
    // What is only shown is written nowhere in the office's own rendering of
    // it: it is exported as a PDF or sent on as it is.
    bool writes = !showsOnly();
    // Done always shows, and Save needs a writable record. The other entries show only when their
    // handler is set. Save and both Save As and Save To also need a document that is not
    // shown-only.
    const Entry entries[] = {
        { "doneButton", "Done", true, &VEXODocumentViewController::done },
        { "saveButton", "Save", !readonly && writes, &VEXODocumentViewController::save },
        { "saveAsButton", "Save As", bool(saveAsHandler_) && writes, &VEXODocumentViewController::saveAs },
        { "saveToButton", "Save To", bool(saveToHandler_) && writes, &VEXODocumentViewController::saveTo },
        { "savePdfButton", "Save as PDF", bool(savePdfHandler_), &VEXODocumentViewController::savePdf },
        { "openInButton", "Open In", bool(openInHandler_), &VEXODocumentViewController::openIn },
        { "shareButton", "Share", bool(shareHandler_), &VEXODocumentViewController::share },
        { "openPdfInButton", "Open PDF In", bool(openPdfInHandler_), &VEXODocumentViewController::openPdfIn },
    };
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    for (auto& entry : entries) {
        auto found = buttons_.find(entry.identifier);
        // A button no longer wanted is taken off the toolbar and forgotten, so it is created anew
        // if it comes back.
        if (!entry.shown) {
            if (found != buttons_.end()) {
                found->second->removeFromSuperview();
                buttons_.erase(found);
            }
            continue;
        }
        // Existing buttons are kept as they are, so repeated rebuilds only add and remove buttons.
        if (found != buttons_.end())
            continue;
        auto button = std::make_shared<ui::Button>();
        button->setTitle(platform::localized(entry.title));
        button->setAccessibilityIdentifier(entry.identifier);
        // The target holds the controller weakly and calls the entry's member function on it.
        button->addTarget([weak, action = entry.action](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        }, ui::ControlEvents::TouchUpInside);
        toolbar_->addSubview(button);
        buttons_[entry.identifier] = button;
    }
    // Save is enabled only while there is unsaved work: changes, or saved changes still waiting
    // for their copy back.
    if (auto save = buttons_.find("saveButton"); save != buttons_.end())
        save->second->setEnabled(hasUnsavedWork());
    view()->setNeedsLayout();
}

void VEXODocumentViewController::showOverflowMenu(const std::vector<std::shared_ptr<ui::Button>>& hidden, ui::Button& more)
{
    // The toolbar's hidden buttons become sheet actions with their titles and enabled state.
    // Choosing one fires the button's own touch-up action, so it does what tapping the button
    // would.
    auto menu = ui::AlertController::make(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet);
    for (const auto& button : hidden) {
        std::weak_ptr<ui::Button> weakButton = button;
        auto action = ui::AlertAction::make(button->currentTitle().value_or(""), ui::AlertActionStyle::Default,
            [weakButton](ui::AlertAction&) {
                // The button is checked again, because it may have gone or been disabled since the
                // sheet opened.
                if (auto chosen = weakButton.lock(); chosen && chosen->isEnabled())
                    chosen->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
            });
        action->setEnabled(button->isEnabled());
        menu->addAction(action);
    }
    menu->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    // Where the sheet shows as a popover, it points at the More button.
    if (auto popover = menu->popoverPresentationController()) {
        popover->setSourceView(std::static_pointer_cast<ui::View>(more.shared_from_this()));
        popover->setSourceRect(more.bounds());
    }
    presentViewController(menu, true);
}

std::shared_ptr<ui::View> VEXODocumentViewController::anchorFor(const std::string& identifier) const
{
    auto button = buttonWithIdentifier(identifier);
    // A button folded into the overflow menu is anchored at the More button instead; an unknown
    // identifier gives nullptr.
    if (button && button->isHidden() && toolbar_)
        return toolbar_->moreButton();
    return button;
}

std::shared_ptr<ui::Button> VEXODocumentViewController::buttonWithIdentifier(const std::string& identifier) const
{
    auto found = buttons_.find(identifier);
    return found == buttons_.end() ? nullptr : found->second;
}

// Adds page views up to the doc's page count, then stacks the pages top to bottom with PageGap
// around each. Narrow pages are centred, and the scroll content is sized to fit.
void VEXODocumentViewController::layoutPages()
{
    if (!pages_)
        return;
    auto doc = session_->doc();
    auto count = doc->pageCount();
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    // Page views are only ever added. Each gets its index once, and its gesture handlers use that
    // index to turn points into page coordinates.
    while (static_cast<std::int64_t>(pageViews_.size()) < count) {
        auto pageView = std::make_shared<VEXOPageView>();
        auto index = static_cast<std::int64_t>(pageViews_.size());
        pageView->setDoc(doc);
        pageView->setAccessibilityIdentifier("page" + std::to_string(index));
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget([weak, index](ui::GestureRecognizer& recognizer) {
            auto self = weak.lock();
            if (!self)
                return;
            // The tap location in the page view is divided by the page's scale to get page
            // coordinates.
            auto at = self->pagePoint(index, recognizer.locationInView(self->pageViews_[index].get()));
            self->tapPage(index, at.x, at.y);
        });
        pageView->addGestureRecognizer(tap);
        pageView->setDragHandler([weak, index](ui::Point from, ui::Point to) {
            if (auto self = weak.lock())
                self->dragPage(self->pagePoint(index, from), self->pagePoint(index, to));
        });
        pageView->setClickHandler([weak, index](ui::Point at, int clicks) {
            if (auto self = weak.lock())
                self->multiClickPage(self->pagePoint(index, at), clicks);
        });
        pages_->addSubview(pageView);
        pageViews_.push_back(pageView);
    }
    double width = pages_->bounds().width();
    double available = std::max(0.0, width - 2 * PageGap);
    // A sheet keeps a fixed scale and grows to the width and around the cell cursor; other pages
    // keep their own proportions.
    bool sheet = doc->backendDocument().isSpreadsheet();
    double contentWidth = width;
    double y = PageGap;
    for (std::int64_t index = 0; index < count; ++index) {
        // Sizes are read without queuing an update; pages still loading are laid out again on the
        // next change notice.
        auto size = doc->getPage(index, nullptr).size;
        double scale = pageScale(index);
        // A page with no known width yet is laid out as a square as wide as the available width.
        double pageWidth = size.width > 0 ? size.width * scale : available;
        double pageHeight = size.width > 0 ? size.height * scale : available;
        if (sheet) {
            // A sheet has cells past those it reports: it fills the width, and
            // reaches past wherever the cell cursor goes.
            pageWidth = std::max(pageWidth, available);
            // At zoom 1 (scale 96/72, about 1.333), a cell cursor at x 900 with width 60 makes the
            // page at least (900 + 60 + 96) x 1.333, about 1408 points wide.
            if (marks_.cellCursor && marks_.cellCursor->page == index) {
                auto& cell = marks_.cellCursor->rect;
                pageWidth = std::max(pageWidth, (cell.x + cell.width + SheetMargin) * scale);
                pageHeight = std::max(pageHeight, (cell.y + cell.height + SheetMargin) * scale);
            }
        }
        // In a 1000-point view (976 available), a 400-point page is placed at x = 12 + (976 - 400)
        // / 2 = 300. A page wider than the space available starts at PageGap, and the content
        // widens to hold it.
        double x = pageWidth < available ? PageGap + (available - pageWidth) / 2 : PageGap;
        pageViews_[index]->setFrame(ui::Rect(x, y, pageWidth, pageHeight));
        contentWidth = std::max(contentWidth, pageWidth + 2 * PageGap);
        y += pageHeight + PageGap;
    }
    pages_->setContentSize(ui::Size { contentWidth, y });
    // Opening on a later page scrolls there once, as soon as that page has a view, and the request
    // is then dropped; page 0 needs no scroll.
    if (openOnPage_ > 0 && openOnPage_ < count) {
        pages_->setContentOffset(ui::Point { 0, pageViews_[openOnPage_]->frame().y() - PageGap });
        openOnPage_ = 0;
    }
    // Marks, caret following and tiles all depend on the frames just set, so they come afterwards.
    layoutEditMarks();
    if (followPending_)
        followCaret();
    renderPages();
}

double VEXODocumentViewController::pageScale(std::int64_t page) const
{
    auto doc = session_->doc();
    // A sheet keeps a fixed scale so its cells keep their size; any other page is fitted to the
    // available width, then zoomed.
    if (doc->backendDocument().isSpreadsheet())
        return SheetScale * zoom_;
    auto size = doc->getPage(page, nullptr).size;
    double available = pages_ ? std::max(0.0, pages_->bounds().width() - 2 * PageGap) : 0;
    // A 612-point page in 976 available points at zoom 1.25 gives 976 / 612 x 1.25, about 1.99.
    // Without a page width or a laid-out view, the scale is the zoom alone.
    return size.width > 0 && available > 0 ? available / size.width * zoom_ : zoom_;
}

PagePoint VEXODocumentViewController::pagePoint(std::int64_t page, ui::Point point) const
{
    double scale = pageScale(page);
    return { page, point.x / scale, point.y / scale };
}

std::optional<ui::Rect> VEXODocumentViewController::frameOfMark(const PageMark& mark) const
{
    // A mark on a page that has no view has no frame.
    if (mark.page < 0 || mark.page >= static_cast<std::int64_t>(pageViews_.size()))
        return std::nullopt;
    auto page = pageViews_[mark.page]->frame();
    double scale = pageScale(mark.page);
    return ui::Rect(page.x() + mark.rect.x * scale, page.y() + mark.rect.y * scale, mark.rect.width * scale,
        mark.rect.height * scale);
}

bool VEXODocumentViewController::zoom(ui::ZoomChange change, std::optional<ui::Point> at)
{
    if (!pages_ || session_->isClosed() || pageViews_.empty())
        return false;
    // Any change other than In or Out resets the zoom to 1.
    double next = change == ui::ZoomChange::In ? zoom_ * ZoomStep : change == ui::ZoomChange::Out ? zoom_ / ZoomStep : 1;
    next = std::clamp(next, MinimumZoom, MaximumZoom);
    // Already at that zoom (at a limit, for example): there is nothing to do, but the request
    // still counts as handled.
    if (std::abs(next - zoom_) < 1e-9)
        return true;
    // The point zoomed about: under the wheel; from the keyboard, where
    // typing goes when it shows, else the middle of what shows.
    auto visible = pages_->bounds();
    auto mark = marks_.cellCursor ? marks_.cellCursor : marks_.caret;
    auto typing = mark ? frameOfMark(*mark) : std::nullopt;
    // A given point is first converted into the scroll view's own coordinates, where its bounds
    // are what shows.
    auto anchor = at ? pages_->convertPointFromView(*at, nullptr)
        : typing && visible.contains(typing->center()) ? typing->center() : visible.center();
    // An anchor outside what shows falls back to the middle of the view.
    if (!visible.contains(anchor))
        anchor = visible.center();
    // Finds the last page whose top is at or above the anchor.
    std::size_t page = 0;
    while (page + 1 < pageViews_.size() && pageViews_[page + 1]->frame().y() <= anchor.y)
        ++page;
    auto before = pageViews_[page]->frame();
    double scaleBefore = pageScale(static_cast<std::int64_t>(page));
    // The anchor is kept both as a point on the page and as a place on screen, so that after
    // relayout the same page point can be brought back under the same screen spot.
    ui::Point onPage { (anchor.x - before.x()) / scaleBefore, (anchor.y - before.y()) / scaleBefore };
    ui::Point onScreen { anchor.x - visible.x(), anchor.y - visible.y() };
    zoom_ = next;
    layoutPages();
    auto after = pageViews_[page]->frame();
    double scaleAfter = pageScale(static_cast<std::int64_t>(page));
    // Take an anchor at page point (100, 200), 300 points down the screen. If the page now starts
    // at y 12 with scale 2, the new offset y is 12 + 400 - 300 = 112.
    ui::Point offset { after.x() + onPage.x * scaleAfter - onScreen.x, after.y() + onPage.y * scaleAfter - onScreen.y };
    auto lowest = pages_->minimumContentOffset();
    auto highest = pages_->maximumContentOffset();
    // Clamped to the scrollable range; std::max keeps the bounds in order when the content is
    // smaller than the view.
    offset.x = std::clamp(offset.x, lowest.x, std::max(lowest.x, highest.x));
    offset.y = std::clamp(offset.y, lowest.y, std::max(lowest.y, highest.y));
    pages_->setContentOffset(offset);
    layoutEditMarks();
    renderPages();
    return true;
}

void VEXODocumentViewController::showEditMarks(const EditMarks& marks)
{
    // Compared before marks_ is replaced, so a sheet is laid out again only when its cell cursor
    // actually moved.
    bool cellMoved = marks.cellCursor != marks_.cellCursor;
    marks_ = marks;
    // After typing, an editing key, a drag or an undo, mark reports make the view scroll the caret
    // into sight.
    if (followsCaret_)
        followPending_ = true;
    // A sheet grows to take in the cell cursor wherever it goes.
    if (cellMoved && pages_ && session_->doc()->backendDocument().isSpreadsheet()) {
        layoutPages();
        // layoutPages places the marks and follows the caret itself, so the steps below would only
        // repeat that.
        return;
    }
    layoutEditMarks();
    if (followPending_)
        followCaret();
}

void VEXODocumentViewController::layoutEditMarks()
{
    if (!pages_)
        return;
    // A mark without a frame hides its view; a view that is shown is at least minimumWidth wide.
    auto place = [this](ui::View& view, const std::optional<PageMark>& mark, double minimumWidth) {
        auto frame = mark ? frameOfMark(*mark) : std::nullopt;
        view.setHidden(!frame);
        if (frame)
            view.setFrame(ui::Rect(frame->x(), frame->y(), std::max(minimumWidth, frame->width()), frame->height()));
    };
    // Selection views are only added; those past the current selection are hidden and kept for
    // reuse.
    while (selectionViews_.size() < marks_.selection.size()) {
        auto view = makeMarkView("selection");
        view->setBackgroundColor(ui::Color::rgba(0.2, 0.45, 0.95, 0.3));
        pages_->addSubview(view);
        selectionViews_.push_back(view);
    }
    for (std::size_t i = 0; i < selectionViews_.size(); ++i) {
        if (i < marks_.selection.size()) {
            place(*selectionViews_[i], marks_.selection[i], 0);
            pages_->bringSubviewToFront(selectionViews_[i]);
        } else {
            selectionViews_[i]->setHidden(true);
        }
    }
    place(*cellCursorView_, marks_.cellCursor, 0);
    place(*caretView_, marks_.caret, CaretWidth);
    caretHaloView_->setHidden(caretView_->isHidden());
    // The halo is the caret frame grown by CaretHaloWidth on every side, so a 2 x 18 caret gets a
    // 4 x 20 halo.
    caretHaloView_->setFrame(caretView_->frame().insetBy({ -CaretHaloWidth, -CaretHaloWidth, -CaretHaloWidth, -CaretHaloWidth }));
    // Raised in this order so the caret sits over its halo, and both over the cell cursor and the
    // selections.
    pages_->bringSubviewToFront(cellCursorView_);
    pages_->bringSubviewToFront(caretHaloView_);
    pages_->bringSubviewToFront(caretView_);
}

void VEXODocumentViewController::followCaret()
{
    // In a sheet the cell cursor is where typing goes, also while the cell
    // is edited.
    auto mark = marks_.cellCursor ? marks_.cellCursor : marks_.caret;
    auto target = mark ? frameOfMark(*mark) : std::nullopt;
    if (!pages_ || !target || pages_->bounds().isEmpty())
        return;
    auto visible = pages_->bounds();
    auto offset = pages_->contentOffset();
    // As much of the margin as fits beside the mark.
    double marginX = std::clamp((visible.width() - target->width()) / 2, 0.0, FollowMargin);
    // The margin is half of the room left beside the mark, capped at FollowMargin. A 1000-wide
    // view with a 60-wide cell gives min(470, 24) = 24, while a mark wider than the view gets 0.
    double marginY = std::clamp((visible.height() - target->height()) / 2, 0.0, FollowMargin);
    // Only an axis where the mark lies outside the margin scrolls, and by the least amount that
    // brings the mark in.
    if (target->y() < visible.y() + marginY)
        offset.y = target->y() - marginY;
    else if (target->maxY() > visible.maxY() - marginY)
        offset.y = target->maxY() + marginY - visible.height();
    if (target->x() < visible.x() + marginX)
        offset.x = target->x() - marginX;
    else if (target->maxX() > visible.maxX() - marginX)
        offset.x = target->maxX() + marginX - visible.width();
    auto lowest = pages_->minimumContentOffset();
    auto highest = pages_->maximumContentOffset();
    offset.x = std::clamp(offset.x, lowest.x, std::max(lowest.x, highest.x));
    offset.y = std::clamp(offset.y, lowest.y, std::max(lowest.y, highest.y));
    if (offset.x != pages_->contentOffset().x || offset.y != pages_->contentOffset().y)
        pages_->setContentOffset(offset);
    // Followed once it shows whole; until then the next layout tries again.
    auto shown = pages_->bounds();
    // Half a point of slack allows for rounding. A mark still clipped, for example because the
    // page has not grown yet, leaves followPending_ set for the next layout.
    followPending_ = !(target->x() >= shown.x() - 0.5 && target->maxX() <= shown.maxX() + 0.5
        && target->y() >= shown.y() - 0.5 && target->maxY() <= shown.maxY() + 0.5);
}

void VEXODocumentViewController::renderPages()
{
    if (!pages_)
        return;
    auto visible = pages_->bounds();
    // Tiles are also wanted ahead of what shows: the area is widened by negative insets of half
    // its height and a quarter of its width.
    auto ahead = visible.insetBy({ -visible.height() / 2, -visible.width() / 4, -visible.height() / 2, -visible.width() / 4 });
    double pixelScale = ui::Application::shared().screenScale();
    // Cleared on each pass and set again when the in-flight limit stops a tile, so that a
    // returning tile calls renderPages again.
    tilesHeldBack_ = false;
    for (std::size_t index = 0; index < pageViews_.size(); ++index) {
        auto page = static_cast<std::int64_t>(index);
        auto& pageView = pageViews_[index];
        auto frame = pageView->frame();
        // Pages away from the widened area drop their tile records, and their views are told to
        // keep no tiles; they are drawn again when they come near.
        if (!frame.intersects(ahead) || visible.isEmpty()) {
            if (tiles_.erase(page))
                pageView->keepTiles({});
            continue;
        }
        double scale = pageScale(page);
        auto& state = tiles_[page];
        // A new zoom or screen scale makes all of the page's tiles stale. Records and images are
        // dropped, and the backend gets the new drawing scale in pixels per page point.
        if (state.scale != scale || state.pixelScale != pixelScale) {
            state = PageTiles { scale, pixelScale, {} };
            pageView->keepTiles({});
            session_->doc()->backendDocument().setDrawingScale(scale * pixelScale, PageTiling::TilePixels);
        }
        PageTiling tiling(frame.size, scale, pixelScale);
        auto local = [&frame](ui::Rect rect) {
            return ui::Rect(rect.x() - frame.x(), rect.y() - frame.y(), rect.width(), rect.height());
        };
        // What shows first, then what lies ahead.
        auto wanted = tiling.tilesIn(local(visible));
        std::set<std::int64_t> keys;
        for (auto& tile : wanted)
            keys.insert(tile.key());
        for (auto& tile : tiling.tilesIn(local(ahead))) {
            if (keys.insert(tile.key()).second)
                wanted.push_back(tile);
        }
        // Records for tiles no longer wanted are dropped, and the page view keeps only the wanted
        // keys.
        for (auto tile = state.tiles.begin(); tile != state.tiles.end();)
            tile = keys.count(tile->first) ? std::next(tile) : state.tiles.erase(tile);
        pageView->keepTiles(keys);
        for (auto& tile : wanted) {
            auto& kept = state.tiles[tile.key()];
            // A tile is skipped when it is current at the same pixel size, or already being drawn;
            // a stale tile that is in flight waits for its reply.
            bool drawn = kept.current && kept.pixelWidth == tile.pixelWidth && kept.pixelHeight == tile.pixelHeight;
            if (drawn || kept.inFlight)
                continue;
            // Beyond the limit, tiles are left for a later pass.
            if (tilesInFlight_ >= MostTilesInFlight) {
                tilesHeldBack_ = true;
                continue;
            }
            renderTile(page, tile);
        }
    }
}

void VEXODocumentViewController::renderTile(std::int64_t page, const PageTile& tile)
{
    // The reply looks its record up again by page and key rather than keeping this reference.
    auto& kept = tiles_[page].tiles[tile.key()];
    // Marked current when requested, so a redraw report that arrives while the tile is in flight
    // clears the flag, and the tile is drawn again once it lands.
    kept.current = true;
    kept.inFlight = true;
    // The request number ties the reply to this request. A record replaced since then (new scale,
    // dropped page) does not match, and its image is discarded.
    kept.request = ++tileRequests_;
    kept.pixelWidth = tile.pixelWidth;
    kept.pixelHeight = tile.pixelHeight;
    ++tilesInFlight_;
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    session_->doc()->backendDocument().renderRegion(page, tile.region, tile.pixelWidth, tile.pixelHeight,
        [weak, page, key = tile.key(), frame = tile.frame, request = kept.request](std::shared_ptr<platform::Image> image) {
            auto self = weak.lock();
            if (!self)
                return;
            // Counted down for every reply, matched or not, because every request counted up.
            --self->tilesInFlight_;
            TileState* kept = nullptr;
            // The page's tiles may have been dropped or reset since the request; kept then stays
            // null and the image is thrown away.
            if (auto state = self->tiles_.find(page); state != self->tiles_.end()) {
                auto tile = state->second.tiles.find(key);
                if (tile != state->second.tiles.end() && tile->second.request == request)
                    kept = &tile->second;
            }
            if (kept) {
                kept->inFlight = false;
                // A drawing that failed leaves what was there; the next
                // change draws it again.
                if (image && page < static_cast<std::int64_t>(self->pageViews_.size()))
                    self->pageViews_[page]->setTile(key, frame, std::move(image));
            }
            // Renders again when this tile went stale while in flight, or when the limit held
            // tiles back.
            if ((kept && !kept->current) || self->tilesHeldBack_)
                self->renderPages();
        });
}

void VEXODocumentViewController::refreshPages(std::optional<PageMark> region)
{
    // What shows stays until its new drawing arrives.
    for (auto& [page, state] : tiles_) {
        // With a region, only that page's tiles are touched; without one, every tile of every page
        // is marked stale.
        if (region && region->page != page)
            continue;
        if (!region) {
            for (auto& [key, tile] : state.tiles)
                tile.current = false;
            continue;
        }
        // The region's own tiles, and those a pixel beside it: the office's
        // rectangle may end inside the pixel its drawing reaches.
        double pixel = 1 / (state.scale * state.pixelScale);
        auto& rect = region->rect;
        // The region grows by one screen pixel in page units on each side. At scale 2 on a 2x
        // screen that pixel is 0.25, so a 10 x 10 region becomes 10.5 x 10.5.
        PageRect grown { rect.x - pixel, rect.y - pixel, rect.width + 2 * pixel, rect.height + 2 * pixel };
        auto frame = pageViews_[page]->frame();
        // The tiles are worked out from the page frame and the scale the recorded tiles were drawn
        // at.
        for (auto& tile : PageTiling(frame.size, state.scale, state.pixelScale).tilesMeeting(grown)) {
            if (auto kept = state.tiles.find(tile.key()); kept != state.tiles.end())
                kept->second.current = false;
        }
    }
    // Stale tiles keep their images until the new drawing lands; renderPages requests them now.
    renderPages();
}

bool VEXODocumentViewController::canBecomeFirstResponder() const
{
    // The controller takes the keys only once its pages are in a window.
    return isViewLoaded() && pages_ && pages_->window() != nullptr;
}

bool VEXODocumentViewController::canInsertText() const
{
    // Editing needs an open session, a document that is not shown-only, and editing enabled when
    // there are settings.
    return !session_->isClosed() && !showsOnly() && (!settings_ || settings_->editingEnabled());
}

bool VEXODocumentViewController::canPerformEditAction(ui::EditAction action) const
{
    if (session_->isClosed())
        return false;
    switch (action) {
    // Copy needs only a clipboard bridge, so it also works in shown-only documents.
    case ui::EditAction::Copy:
        return pasteboard_ != nullptr;
    case ui::EditAction::Cut:
        return canInsertText() && pasteboard_;
    // Paste also needs text on the clipboard.
    case ui::EditAction::Paste:
        return canInsertText() && pasteboard_ && pasteboard_->TULKPasteboard_hasStrings();
    case ui::EditAction::SelectAll:
        return true;
    case ui::EditAction::Undo:
        // Undo is offered whenever editing is allowed, whether or not there is anything to undo.
        return canInsertText();
    }
    return false;
}

void VEXODocumentViewController::performEditAction(ui::EditAction action)
{
    switch (action) {
    case ui::EditAction::Copy: copy(); break;
    case ui::EditAction::Cut: cut(); break;
    case ui::EditAction::Paste: paste(); break;
    case ui::EditAction::SelectAll: selectAll(); break;
    case ui::EditAction::Undo: undo(); break;
    }
}

void VEXODocumentViewController::insertText(const std::string& text)
{
    if (!canInsertText())
        return;
    // Typing makes later mark reports scroll the caret into view.
    followsCaret_ = true;
    session_->doc()->backendDocument().typeText(text);
}

void VEXODocumentViewController::deleteBackward()
{
    if (!canInsertText())
        return;
    followsCaret_ = true;
    session_->doc()->backendDocument().deleteBackward(1);
}

void VEXODocumentViewController::deleteForward()
{
    pressKey(EditKey::Delete, false);
}

bool VEXODocumentViewController::moveCaret(ui::CaretMovement movement, bool extendSelection)
{
    // A movement without an entry here is not handled and returns false.
    static const std::map<ui::CaretMovement, EditKey> keys { { ui::CaretMovement::Left, EditKey::Left },
        { ui::CaretMovement::Right, EditKey::Right }, { ui::CaretMovement::Up, EditKey::Up },
        { ui::CaretMovement::Down, EditKey::Down }, { ui::CaretMovement::LineStart, EditKey::LineStart },
        { ui::CaretMovement::LineEnd, EditKey::LineEnd }, { ui::CaretMovement::PageUp, EditKey::PageUp },
        { ui::CaretMovement::PageDown, EditKey::PageDown }, { ui::CaretMovement::DocumentStart, EditKey::DocumentStart },
        { ui::CaretMovement::DocumentEnd, EditKey::DocumentEnd } };
    auto key = keys.find(movement);
    return key != keys.end() && pressKey(key->second, extendSelection);
}

bool VEXODocumentViewController::tabKey()
{
    return pressKey(EditKey::Tab, false);
}

bool VEXODocumentViewController::accessibilityPerformEscape()
{
    // The text cursor shows in a spreadsheet only while a cell is edited.
    if (!isFirstResponder() || !marks_.cellCursor || !marks_.caret)
        return false;
    return pressKey(EditKey::Escape, false);
}

bool VEXODocumentViewController::pressKey(EditKey key, bool extendSelection)
{
    if (session_->isClosed())
        return false;
    // Keys that change content need canInsertText; every key, movement included, is refused in a
    // shown-only document.
    bool edits = key == EditKey::Return || key == EditKey::Tab || key == EditKey::Backspace
        || key == EditKey::Delete || key == EditKey::Escape;
    // In a shown-only document the office would move what a click selected.
    if ((edits && !canInsertText()) || showsOnly())
        return false;
    followsCaret_ = true;
    // What the key changes on the pages the engine reports redrawn.
    session_->doc()->backendDocument().pressKey(key, extendSelection);
    return true;
}

void VEXODocumentViewController::selectAll()
{
    session_->doc()->backendDocument().selectAll();
}

void VEXODocumentViewController::copy()
{
    auto pasteboard = pasteboard_;
    // The clipboard bridge is captured rather than the controller, so a copy still lands after the
    // screen is gone.
    session_->doc()->backendDocument().copyText([pasteboard](std::optional<std::string> text) {
        if (pasteboard && text)
            pasteboard->TULKPasteboard_setString(*text);
    });
}

// The selection goes to the clipboard bridge, then leaves the document.
void VEXODocumentViewController::cut()
{
    if (!canInsertText() || !pasteboard_)
        return;
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    session_->doc()->backendDocument().copyText([weak](std::optional<std::string> text) {
        auto self = weak.lock();
        // A failed or empty copy deletes nothing, so a cut never loses text that did not reach the
        // clipboard.
        if (!self || !text || text->empty() || self->session_->isClosed())
            return;
        self->pasteboard_->TULKPasteboard_setString(*text);
        // Delete removes the selection once its text is on the clipboard.
        self->session_->doc()->backendDocument().pressKey(EditKey::Delete, false);
    });
}

void VEXODocumentViewController::undo()
{
    if (!canInsertText())
        return;
    followsCaret_ = true;
    session_->doc()->backendDocument().undo();
    // Every tile of every page is marked stale and drawn again.
    refreshPages();
}

void VEXODocumentViewController::paste()
{
    if (!canInsertText() || !pasteboard_ || !pasteboard_->TULKPasteboard_hasStrings())
        return;
    if (auto text = pasteboard_->TULKPasteboard_string()) {
        followsCaret_ = true;
        session_->doc()->backendDocument().pasteText(*text);
    }
}

void VEXODocumentViewController::tapPage(std::int64_t page, double x, double y)
{
    // The keys are taken first, so a tap on a shown-only page still gives the screen the keyboard.
    becomeFirstResponder();
    // A click selects a picture or a PDF's text box, ready to be changed.
    if (showsOnly())
        return;
    // Tap coordinates are in page points.
    session_->doc()->backendDocument().tap(page, x, y);
}

void VEXODocumentViewController::dragPage(PagePoint from, PagePoint to)
{
    becomeFirstResponder();
    if (showsOnly())
        return;
    followsCaret_ = true;
    session_->doc()->backendDocument().drag(from, to);
}

void VEXODocumentViewController::multiClickPage(PagePoint at, int clicks)
{
    becomeFirstResponder();
    // Multi-clicks reach the backend even in shown-only documents, unlike taps and drags.
    session_->doc()->backendDocument().multiClick(at, clicks);
}

void VEXODocumentViewController::showError(int code)
{
    errorHandler_->handlerError(code);
}

void VEXODocumentViewController::showSaveError(int code)
{
    auto path = session_->fileState()->absoluteInternalPath();
    auto& files = platform::FileManager::defaultManager();
    auto attributes = files.attributesOfItemAtPath(path, platform::FileManager::FollowLinks::Yes);
    // The error comes with the reason writing the working copy fails, judged from its path and
    // size (0 when its attributes cannot be read).
    errorHandler_->handlerError(code, {}, files.whyWritingFails(path, attributes ? attributes->size : 0));
}

void VEXODocumentViewController::save()
{
    // A read-only record is never saved from here, however Save is reached.
    if (session_->fileState()->isReadonly())
        return;
    saveAndCopyBack(false);
}

void VEXODocumentViewController::saveAndCopyBack(bool closeWhenCopied)
{
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    // closing_ makes Done do nothing while a closing save is running.
    if (closeWhenCopied)
        closing_ = true;
    session_->saveAndCopyBack([weak, closeWhenCopied](int result, int error, bool copiedBack) {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared whatever the outcome, so Done works again if the screen stays.
        if (closeWhenCopied)
            self->closing_ = false;
        // The screen stays when the changes did not reach the file, so the
        // user reads why and chooses again.
        if (result != SaveResultSaved && (error == ErrorEncodingCannotHold || error == ErrorEncodingUncertain))
            self->askToSaveInUtf8(error, closeWhenCopied);
        else if (result != SaveResultSaved)
            self->showSaveError(error);
        else if (!copiedBack)
            self->showCopyBackFailure(closeWhenCopied);
        else if (closeWhenCopied)
            self->closeSession(false);
        // Save's enabled state follows the unsaved-work state after every attempt.
        self->buildToolbar();
    });
}

// A text or CSV file is written in another encoding only when the user says
// so: the question tells why, and Save in UTF-8 saves again so.
void VEXODocumentViewController::askToSaveInUtf8(int code, bool closeWhenCopied)
{
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    auto alert = ui::AlertController::make(platform::localized("Save in UTF-8?"), TULKDocErrorHandler::messageForError(code),
        ui::AlertControllerStyle::Alert);
    auto utf8 = ui::AlertAction::make(platform::localized("Save in UTF-8"), ui::AlertActionStyle::Default,
        [weak, closeWhenCopied](ui::AlertAction&) {
            auto self = weak.lock();
            if (!self || self->session_->isClosed())
                return;
            // The backend is allowed to write UTF-8, then the same save runs again with the same
            // close request.
            self->session_->doc()->backendDocument().allowUtf8();
            self->saveAndCopyBack(closeWhenCopied);
        });
    alert->addAction(utf8);
    alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    alert->setPreferredAction(utf8);
    presentViewController(alert, true);
}

bool VEXODocumentViewController::hasUnsavedWork() const
{
    // Saved changes not yet copied back also count as unsaved work.
    return documentHasBeenModified() || session_->fileState()->requiresCopyBack();
}

void VEXODocumentViewController::done()
{
    // Done does nothing during a closing save.
    if (closing_)
        return;
    if (!hasUnsavedWork()) {
        closeSession(false);
        return;
    }
    // Saved changes still waiting for their copy back count as changes: closing
    // keeps them, but only the question's Save retries sending them to the file.
    // A read-only document (a new one from a template or a blank, or one handed
    // in) has no file of its own to save into, whether its changes were saved
    // into its working copy or not: the question says so and offers Save As.
    // So does a file that cannot be written (read-only, or a save that failed
    // for a reason that stays): Save would only fail again. Changes that have
    // not reached the file are never called saved.
    auto fileState = session_->fileState();
    bool readonly = fileState->isReadonly();
    std::optional<platform::Error> refusal = fileState->writeRefusal();
    // A copy-back error that may pass later does not count as a refusal; one that stays does, so
    // Save is not offered for it.
    if (!refusal && !TULKDocErrorHandler::copyBackMayPassLater(fileState->copyBackError()))
        refusal = fileState->copyBackError();
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    // A read-only document is told to save as a new file. Any other is told whether its changes
    // are unsaved, or saved but not yet in its file.
    auto message = readonly
        ? platform::localized("The document has no file of its own yet. Save it as a new file to keep its changes.")
        : documentHasBeenModified()
        ? platform::localized("The document has changes that have not been saved.")
        : platform::localized("The document has changes that have not been saved to its file yet.");
    // A refusal's reason is added only for a writable record, since the read-only message already
    // says why.
    if (!readonly && refusal)
        message += " " + platform::failureReason(*refusal, platform::FileAccess::Write);
    // The question names its document under its own words.
    message += "\n\n" + platform::stringWithTexts(platform::localized("Document: %@"), { documentName() });
    auto alert = ui::AlertController::make(platform::localized("Save changes?"), message, ui::AlertControllerStyle::Alert);
    auto saveAndClose = [weak](ui::AlertAction&) {
        if (auto self = weak.lock())
            self->saveAndCopyBack(true);
    };
    // Save shows only for a writable record with no refusal; otherwise Save As shows when there is
    // a handler. Discard and Cancel always show.
    if (!readonly && !refusal) {
        // Save is the answer Return gives.
        auto save = ui::AlertAction::make(platform::localized("Save"), ui::AlertActionStyle::Default, saveAndClose);
        alert->addAction(save);
        alert->setPreferredAction(save);
    } else if (saveAsHandler_) {
        // The user asked to be done: once the save dialog has saved, Done
        // carries on. A cancelled or failed Save As leaves the screen open.
        auto saveAs = ui::AlertAction::make(platform::localized("Save As"), ui::AlertActionStyle::Default,
            [weak](ui::AlertAction&) {
                auto self = weak.lock();
                if (!self || !self->saveAsHandler_)
                    return;
                // The completion given to the Save As handler calls done again, which closes the
                // screen when nothing is left unsaved and asks again otherwise.
                self->saveAsHandler_(self->self(), self->documentName(), self->session_, [weak] {
                    auto self = weak.lock();
                    if (self && !self->session_->isClosed())
                        self->done();
                });
            });
        alert->addAction(saveAs);
        alert->setPreferredAction(saveAs);
    }
    // Discard closes the session dropping its changes, saved ones not yet copied back included.
    alert->addAction(ui::AlertAction::make(platform::localized("Discard"), ui::AlertActionStyle::Destructive,
        [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->closeSession(true);
        }));
    alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    presentViewController(alert, true);
}

void VEXODocumentViewController::closeSession(bool discardChanges)
{
    // The keys are given up before the session closes, so no key reaches a closed document.
    resignFirstResponder();
    if (discardChanges)
        session_->closeDiscardingChanges();
    else
        session_->close();
    // Unwinds when some screen handles UnwindAction; otherwise the controller dismisses itself.
    if (!unwindToAction(UnwindAction, std::any()))
        dismissViewController(true);
}

void VEXODocumentViewController::closeSessionForReplacement()
{
    resignFirstResponder();
    // Unlike closeSession, this neither unwinds nor dismisses the screen.
    session_->close();
}

void VEXODocumentViewController::showCopyBackFailure(bool closeWhenCopied)
{
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    auto saveAs = [weak] {
        if (auto self = weak.lock())
            self->saveAs();
    };
    auto overwrite = [weak, closeWhenCopied] {
        auto self = weak.lock();
        if (!self)
            return;
        // Overwrite tells the file state to write over the changed file, then runs the same save
        // again.
        self->session_->fileState()->sessionOverwritesChangedFile();
        self->saveAndCopyBack(closeWhenCopied);
    };
    auto fileState = session_->fileState();
    auto reason = fileState->copyBackError();
    // A file changed on the service, and one changed by another program, each get their own
    // question offering Overwrite and Save As.
    if (TULKDocErrorHandler::isChangedOnService(reason)) {
        errorHandler_->askAboutChangedOnService(fileState->displayPath(), *reason, overwrite, saveAs);
        return;
    }
    if (reason && reason->domain() == platform::FileError::Domain
        && reason->code() == platform::FileError::ChangedByAnotherProgram) {
        errorHandler_->askAboutChangedFile(fileState->displayPath(), overwrite, saveAs);
        return;
    }
    std::function<void()> signIn;
    // Sign-in is offered only when the copy back needs it; after a successful sign-in, the save
    // and copy back run again.
    if (fileState->copyBackNeedsSignIn()) {
        // Signed in again, the changes, kept all along, are copied back.
        signIn = [weak, closeWhenCopied] {
            auto self = weak.lock();
            if (!self)
                return;
            self->session_->fileState()->signInAgain([weak, closeWhenCopied](bool signedIn) {
                if (auto self = weak.lock(); self && signedIn)
                    self->saveAndCopyBack(closeWhenCopied);
            });
        };
    }
    errorHandler_->handleCopyBackFailure(fileState->displayPath(), reason, saveAs, signIn);
}

std::string VEXODocumentViewController::documentName() const
{
    auto name = platform::Path::lastPathComponent(session_->fileState()->displayPath());
    // Falls back to the working copy's file name when the display path has none.
    return name.empty() ? platform::Path::lastPathComponent(session_->fileState()->absoluteInternalPath()) : name;
}

std::string VEXODocumentViewController::sendFolder() const
{
    auto folder = platform::Path::appendingPathComponent(session_->lib()->temporaryPath(), "send");
    std::error_code ignored;
    // Creation errors are ignored here, and an existing folder is left as it is.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

void VEXODocumentViewController::saveAs()
{
    // No completion is passed here, unlike the Save As offered by Done.
    if (saveAsHandler_)
        saveAsHandler_(self(), documentName(), session_, {});
}

void VEXODocumentViewController::saveTo()
{
    if (saveToHandler_)
        saveToHandler_(self(), documentName(), session_, {});
}

void VEXODocumentViewController::savePdf()
{
    if (savePdfHandler_)
        savePdfHandler_(self(), documentName(), session_, {});
}

void VEXODocumentViewController::openIn()
{
    send(openInHandler_, "openInButton", false);
}

void VEXODocumentViewController::share()
{
    send(shareHandler_, "shareButton", false);
}

void VEXODocumentViewController::openPdfIn()
{
    send(openPdfInHandler_, "openPdfInButton", true);
}

// Writes the document as it now is (or its PDF) into the library's temporary
// folder, then hands it to the handler.
void VEXODocumentViewController::send(const SendHandler& handler, const std::string& identifier, bool pdf)
{
    if (!handler)
        return;
    auto name = documentName();
    // "Budget.xlsx" is sent as "Budget.pdf".
    if (pdf)
        name = platform::Path::appendingPathExtension(platform::Path::deletingPathExtension(name), "pdf");
    auto path = platform::Path::appendingPathComponent(sendFolder(), name);
    std::error_code ignored;
    // Any earlier file with that name is removed first; a failed removal is ignored.
    std::filesystem::remove(path, ignored);
    auto weak = std::weak_ptr<VEXODocumentViewController>(selfAs<VEXODocumentViewController>());
    auto prepared = [weak, handler, identifier, path, name](int result, int error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result != SaveResultSaved) {
            self->showError(error);
            return;
        }
        // What is sent on is no more open than the document.
        platform::FileManager::defaultManager().narrowPermissions(path, self->session_->fileState()->absoluteInternalPath());
        // The handler gets the file, its name, the anchor for its button (or for the More button)
        // and the controller, with an empty completion.
        handler(TULKHandlerInfo { path, name, self->anchorFor(identifier), self }, [] {});
    };
    // A picture or a PDF goes on as its file is, not as the office redraws it.
    bool asItIs = showsOnly() && (!pdf || session_->fileState()->docType() == DocTypePdf);
    if (asItIs) {
        bool copied = platform::FileManager::defaultManager().copyItemAtPath(
            session_->fileState()->absoluteInternalPath(), path);
        // A failed copy reports SaveResultFailed with error 0.
        prepared(copied ? SaveResultSaved : SaveResultFailed, 0);
    } else if (pdf) {
        session_->doc()->exportPDFTo(path, 0, prepared);
    } else {
        // Everything else is saved in its own format at the send path; unless that path equals the
        // working copy's, the file state hears of no save.
        session_->saveTo(path, prepared);
    }
}

}  // namespace vexo
