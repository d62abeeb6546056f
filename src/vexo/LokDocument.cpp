/*
 * Presents one LibreOfficeKit document to the main thread. Each public call checks main-side state
 * (closed_, loaded_, the page range), updates the main-side edit and mark bookkeeping, and posts
 * work through onEngine to the engine thread, which acts on the shared LokEngineDocument. Results
 * and office reports come back through toMain or posts to the main queue, each guarded by a weak
 * pointer and closed_, so a document that is destroyed or closed hears nothing more. The engine
 * reports pages in twips; they are kept as twip rectangles for mapping the office's marks and as
 * point sizes for callers. Edits are counted at once on the main side through edits_, so the
 * modified state is published before the engine acts.
 */
#include "vexo/LokDocument.h"

#include "vexo/LokEngine.h"
#include "vexo/LokTypingAids.h"
#include "vexo/LokEngineDocument.h"
#include "vexo/LokKeys.h"
#include "vexo/LokPayload.h"
#include "vexo/OpeningLimits.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <filesystem>
#include <iostream>

namespace vexo {

LokDocument::LokDocument(std::shared_ptr<LokEngine> engine, std::string path, Listener listener)
    : engine_(std::move(engine))
    , path_(std::move(path))
    , listener_(std::move(listener))
    , engineDocument_(std::make_shared<LokEngineDocument>())
{
    // The engine document carries its own path, because engine work only ever sees it and never
    // this object.
    engineDocument_->path = path_;
}

LokDocument::~LokDocument()
{
    // Closing queues the engine document's close. That task's capture keeps the engine document
    // alive after this object is gone.
    close();
}

void LokDocument::load()
{
    // load must run after construction, through a shared_ptr. weak_from_this is empty inside the
    // constructor, and both the bridge and every task need this weak link.
    auto weak = weak_from_this();
    engineDocument_->bridge = std::make_unique<LokCallbackBridge>();
    engineDocument_->bridge->document = weak;
    // Every failure below is reported on the main queue and leaves ed.doc null, so later engine
    // work that checks ed.doc does nothing.
    onEngine([weak, engine = engine_](LokEngineDocument& ed) {
        std::error_code ignored;
        if (!engine->office()) {
            toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorCannotOpen); });
            return;
        }
        if (!std::filesystem::is_regular_file(ed.path, ignored)) {
            toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorFileNotFound); });
            return;
        }
        // The refusal's reason goes only to the log; the listener hears only ErrorTooLarge.
        if (auto why = OpeningLimits::refusal(ed.path)) {
            std::cerr << "orvanta: not opening " << ed.path << ": " << *why << "\n";
            toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorTooLarge); });
            return;
        }
        // prepareImport may supply another file to load instead of the original. No value means
        // the original is loaded, and an empty path means preparing failed.
        auto source = ed.ownForm.prepareImport(*engine).value_or(ed.path);
        if (source.empty()) {
            toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorCannotOpen); });
            return;
        }
        // In batch mode a filter that would ask the user something fails instead.
        engine->takePasswordRequest();
        // The password request taken just above clears one left over from earlier, so the request
        // read after a failure belongs to this load.
        ed.doc = engine->office()->documentLoad(LokKit::fileUrl(source).c_str(), "Batch=true");
        // The prepared copy is removed whether or not the load succeeded, while the original file
        // is left in place.
        if (source != ed.path) {
            std::error_code ignored;
            std::filesystem::remove(source, ignored);
        }
        if (!ed.doc) {
            // The office's error text is taken and dropped. Whether a password was asked for
            // decides which of the two codes is reported.
            LokKit::takeString(engine->office()->getError());
            int code = engine->takePasswordRequest() ? ErrorPasswordProtected : ErrorCannotOpen;
            toMain(weak, [code](LokDocument& doc) { doc.reportError(code); });
            return;
        }
        ed.engine = engine.get();
        ed.type = ed.doc->getDocumentType();
        ed.ownForm.rememberImport(*engine);
        // Callbacks are registered only after a successful load, with the bridge as their data.
        // The bridge is owned by ed, so it lives as long as the engine document.
        ed.doc->registerCallback(&LokCallbackBridge::callback, ed.bridge.get());
        ed.doc->initializeForRendering("{}");
        LokTypingAids::apply(ed, ed.ownForm.isOwnForm());
        ed.slides.rememberUserView();
        // Any tile mode other than RGBA is treated as BGRA by the renderer.
        ed.bgra = ed.doc->getTileMode() != LOK_TILEMODE_RGBA;
        countAndPost(weak, ed);
    }, LokEngine::Kind::Office, ErrorCannotOpen);
}

std::optional<PageSize> LokDocument::pageSize(std::int64_t page) const
{
    // pages_ is the main-side copy, so a page the engine has not reported yet is out of range.
    if (page < 0 || page >= pageCount())
        return std::nullopt;
    return pages_[page];
}

void LokDocument::renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
    RenderCompletion completion)
{
    // A refused render still calls its completion, with nullptr, through the main queue, so the
    // caller is always answered.
    if (closed_ || !loaded_ || pixelWidth <= 0 || pixelHeight <= 0 || !pageSize(page)) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(nullptr); });
        return;
    }
    onEngine([weak = weak_from_this(), page, region, pixelWidth, pixelHeight,
                 completion = std::move(completion)](LokEngineDocument& ed) mutable {
        auto image = ed.renderer.render(page, region, pixelWidth, pixelHeight);
        platform::MainQueue::main().post([weak, image, completion = std::move(completion)] {
            auto self = weak.lock();
            // A document that was closed or dropped while the render ran yields nullptr rather
            // than an image.
            completion(self && !self->closed_ ? image : nullptr);
        });
    });
}

void LokDocument::setDrawingScale(double pixelsPerPoint, int tilePixels)
{
    if (closed_ || pixelsPerPoint <= 0 || tilePixels <= 0)
        return;
    onEngine([pixelsPerPoint, tilePixels](LokEngineDocument& ed) { ed.renderer.setScale(pixelsPerPoint, tilePixels); });
}

void LokDocument::save(ResultCompletion completion)
{
    write(path_, SaveResultSaved, std::move(completion));
}

void LokDocument::saveTo(const std::string& path, ResultCompletion completion)
{
    write(path, SaveResultSaved, std::move(completion));
}

void LokDocument::exportPdf(const std::string& path, ResultCompletion completion)
{
    // Mode -1 makes write export a PDF. The two saves pass SaveResultSaved, which is not negative.
    write(path, -1, std::move(completion));
}

void LokDocument::tap(std::int64_t page, double x, double y)
{
    // A tap is a drag to the same point, so drag sends it no mouse-move.
    drag({ page, x, y }, { page, x, y });
}

void LokDocument::drag(PagePoint from, PagePoint to)
{
    if (closed_ || from.page < 0 || from.page >= pageCount())
        return;
    // A press ends any cell edit on the main side before the office sees it.
    cellEditEnded();
    // A sheet or slide is its own part; a drag stays within it.
    if (type_ != LOK_DOCTYPE_TEXT) {
        // The part is switched on the main side first, so marks left over from the previous part
        // are cleared at once. The engine task then sets the office's part to match.
        showPart(from.page);
        to.page = from.page;
    }
    onEngine([from, to](LokEngineDocument& ed) {
        // Bounds are checked again against the engine's own page list, which may not yet match the
        // main-side one.
        if (!ed.doc || from.page >= static_cast<std::int64_t>(ed.pages.size()))
            return;
        ed.slides.toUserView();
        if (ed.type != LOK_DOCTYPE_TEXT && ed.doc->getPart() != from.page)
            ed.doc->setPart(static_cast<int>(from.page));
        ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONDOWN, from);
        if (to.page != from.page || to.x != from.x || to.y != from.y)
            ed.mouse(LOK_MOUSEEVENT_MOUSEMOVE, to);
        ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONUP, to);
        // Only a press that did not move, on a slide, is passed to slides.tapped, and only after
        // the office has taken the click; doc is checked again at that point.
        if (ed.type == LOK_DOCTYPE_PRESENTATION && to.page == from.page && to.x == from.x && to.y == from.y) {
            ed.engine->then([ed = &ed, from] {
                if (ed->doc)
                    ed->slides.tapped(from);
            });
        }
    }, LokEngine::Kind::Input);
}

// The office takes a double or triple click as the same press repeated with
// its count: it selects the word or the paragraph there.
void LokDocument::multiClick(PagePoint at, int clicks)
{
    if (closed_ || at.page < 0 || at.page >= pageCount())
        return;
    cellEditEnded();
    // Unlike drag, a multi-click has one point, so there is no second page to clamp.
    if (type_ != LOK_DOCTYPE_TEXT)
        showPart(at.page);
    onEngine([at, clicks](LokEngineDocument& ed) {
        if (!ed.doc || at.page >= static_cast<std::int64_t>(ed.pages.size()))
            return;
        ed.slides.toUserView();
        if (ed.type != LOK_DOCTYPE_TEXT && ed.doc->getPart() != at.page)
            ed.doc->setPart(static_cast<int>(at.page));
        ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONDOWN, at, 0, clicks);
        ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONUP, at, 0, clicks);
    }, LokEngine::Kind::Input);
}

void LokDocument::pressKey(EditKey key, bool extendSelection)
{
    // A key that LokKeys cannot map gets no code and is ignored.
    auto code = LokKeys::code(key, extendSelection);
    if (closed_ || !code)
        return;
    // Escape cancels a cell edit, while Backspace and Delete keep it going. Any other key, such as
    // movement, Return or Tab, ends it.
    if (key == EditKey::Escape)
        cellEditCancelled();
    else if (key != EditKey::Backspace && key != EditKey::Delete)
        cellEditEnded();
    auto work = [code = *code](LokEngineDocument& ed) {
        if (ed.doc)
            ed.typing.key(code.character, code.key);
    };
    // Return, Tab, Backspace and Delete change content, so they count as edits. Movement keys go
    // straight to the engine and leave the modified state alone.
    if (key == EditKey::Return || key == EditKey::Tab || key == EditKey::Backspace || key == EditKey::Delete)
        editOnEngine(std::move(work));
    else
        onEngine(std::move(work), LokEngine::Kind::Input);
}

void LokDocument::typeText(const std::string& utf8)
{
    if (utf8.empty())
        return;
    // In a spreadsheet, a newline or tab in the typed text commits the cell the way Return or Tab
    // would. In any other document, typing only ends any recorded cell edit.
    cellTyped(utf8.find_first_of("\n\t") != std::string::npos);
    editOnEngine([text = LokKeys::decodeUtf8(utf8)](LokEngineDocument& ed) { ed.typing.type(text); });
}

void LokDocument::deleteBackward(int count)
{
    if (count <= 0)
        return;
    // Each deletion is sent as one Backspace key with character 8, so a count of 3 sends three
    // presses in a single engine task.
    editOnEngine([count](LokEngineDocument& ed) {
        for (int i = 0; i < count; ++i)
            ed.typing.key(8, LokKeys::Backspace);
    });
}

void LokDocument::selectAll()
{
    cellEditEnded();
    // Select-all is not an edit, so it goes through onEngine and leaves the modified state alone.
    onEngine([](LokEngineDocument& ed) {
        if (!ed.doc)
            return;
        ed.slides.toUserView();
        ed.doc->postUnoCommand(".uno:SelectAll");
    }, LokEngine::Kind::Input);
}

void LokDocument::copyText(TextCompletion completion)
{
    if (closed_) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    onEngine([weak = weak_from_this(), completion = std::move(completion)](LokEngineDocument& ed) mutable {
        std::optional<std::string> text;
        // The read is guarded here so that a failure still answers with nullopt. onEngine's
        // handler would report an engine error and never call the completion.
        try {
            if (ed.doc) {
                ed.slides.toUserView();
                char* selection = ed.doc->getTextSelection("text/plain;charset=utf-8");
                if (selection) {
                    text = LokKit::takeString(selection);
                    // The copied text is also handed to ed.clipboard, which pasteText later goes
                    // through.
                    ed.clipboard.copied(*text);
                }
            }
        } catch (const std::exception& exception) {
            std::cerr << "orvanta: the selection could not be read: " << exception.what() << std::endl;
            text.reset();
        }
        platform::MainQueue::main().post([weak, text, completion = std::move(completion)] {
            auto self = weak.lock();
            completion(self && !self->closed_ ? text : std::nullopt);
        });
    });
}

void LokDocument::pasteText(const std::string& utf8)
{
    if (utf8.empty())
        return;
    // Pasting ends any cell edit first, then counts as an edit of its own.
    cellEditEnded();
    editOnEngine([utf8](LokEngineDocument& ed) {
        ed.slides.toUserView();
        ed.clipboard.paste(utf8);
    });
}

void LokDocument::allowUtf8()
{
    onEngine([](LokEngineDocument& ed) { ed.ownForm.allowUtf8(); });
}

void LokDocument::undo()
{
    cellEditEnded();
    // Undo goes through editOnEngine, so it counts as an edit at once. The office's later modified
    // report reaches edits_ through officeReportedModified.
    editOnEngine([](LokEngineDocument& ed) {
        ed.slides.toUserView();
        ed.doc->postUnoCommand(".uno:Undo", nullptr, false);
    });
}

void LokDocument::close()
{
    // Closing twice does nothing. Once closed_ is set, most main-side calls return early and every
    // result passed through toMain is dropped.
    if (closed_)
        return;
    closed_ = true;
    // The engine document outlives this object until the engine thread has
    // closed it.
    onEngine([](LokEngineDocument& ed) { ed.close(); });
}

// Runs work on the engine thread. Whatever it throws stays there: the
// document reports failureCode as an engine error (a load that fails so
// fails like any other). Work that owes a completion guards itself, so
// that the completion still comes.
void LokDocument::onEngine(std::function<void(LokEngineDocument&)> work, LokEngine::Kind kind, int failureCode)
{
    // The task holds the engine document by shared_ptr, so it can still run after this object is
    // destroyed. Only the weak link tells whether anyone is left to hear of a failure.
    engine_->post([weak = weak_from_this(), ed = engineDocument_, work = std::move(work), failureCode] {
        try {
            work(*ed);
        } catch (const std::exception& exception) {
            engineFailed(weak, failureCode, exception.what());
        } catch (...) {
            engineFailed(weak, failureCode, "unknown failure");
        }
    }, kind);
}

void LokDocument::cellTyped(bool withCommit)
{
    // Only a spreadsheet has cell edits; elsewhere, typing just ends any recorded one.
    if (type_ == LOK_DOCTYPE_SPREADSHEET)
        edits_.cellTyped(withCommit);
    else
        edits_.cellEditEnded();
}

void LokDocument::cellEditEnded()
{
    edits_.cellEditEnded();
}

void LokDocument::cellEditCancelled()
{
    edits_.cellEditCancelled();
    // Cancelling a cell edit may change whether the document counts as modified, so the state is
    // published again.
    publishModified();
}

// Work that changes the document: it counts as an edit at once, so that
// Done, a quit or a save right after it know of it. A slide takes it only
// where text is edited or a shape is selected, which the engine knows once
// the office has taken what came before; elsewhere the keys go nowhere, and
// the edit is taken back unless another came after it.
void LokDocument::editOnEngine(std::function<void(LokEngineDocument&)> work)
{
    if (closed_)
        return;
    // The value from edited() goes to the engine task, which hands it back through editWentNowhere
    // if a slide takes no typing.
    auto before = edits_.edited();
    publishModified();
    bool slide = type_ == LOK_DOCTYPE_PRESENTATION;
    onEngine([weak = weak_from_this(), work = std::move(work), slide, before](LokEngineDocument& ed) {
        if (!ed.doc)
            return;
        if (slide && !ed.slides.takesTyping()) {
            toMain(weak, [before](LokDocument& doc) { doc.editWentNowhere(before); });
            return;
        }
        work(ed);
    }, LokEngine::Kind::Input);
}

void LokDocument::editWentNowhere(std::uint64_t before)
{
    edits_.wentNowhere(before);
    publishModified();
}

void LokDocument::engineFailed(const std::weak_ptr<LokDocument>& weak, int code, const char* what) noexcept
{
    // Logging and posting can throw, and callers here are noexcept (the office's callback among
    // them), so nothing may escape.
    try {
        std::cerr << "orvanta: the engine failed on a document: " << what << std::endl;
        toMain(weak, [code](LokDocument& doc) { doc.reportError(code); });
    } catch (...) {
        // Not even the report could be made; the document goes on as it is.
    }
}

void LokDocument::toMain(std::weak_ptr<LokDocument> weak, std::function<void(LokDocument&)> work)
{
    // The work runs only if the document still exists and is not closed when the main queue
    // reaches it, so reports posted just before close() are dropped.
    platform::MainQueue::main().post([weak = std::move(weak), work = std::move(work)] {
        auto self = weak.lock();
        if (self && !self->closed_)
            work(*self);
    });
}

// A spreadsheet's sheets are measured first; then the pages are counted and
// reported, and then runs.
void LokDocument::countAndPost(std::weak_ptr<LokDocument> weak, LokEngineDocument& ed, std::function<void()> then)
{
    // ed is captured by pointer because, for a spreadsheet, sheets.measure is handed this count
    // and runs it later.
    auto count = [weak, ed = &ed, then = std::move(then)] {
        if (!ed->doc)
            return;
        ed->countPages();
        // true marks the count as complete, which is what sets loaded_ on the main side.
        postPages(weak, *ed, true);
        if (then)
            then();
    };
    if (ed.type == LOK_DOCTYPE_SPREADSHEET)
        ed.sheets.measure(std::move(count));
    else
        count();
}

void LokDocument::postPages(std::weak_ptr<LokDocument> weak, const LokEngineDocument& ed, bool complete)
{
    // A text document is one part. Other documents report the part the office shows, which the
    // main side adopts as currentPart_.
    int part = ed.type == LOK_DOCTYPE_TEXT ? 0 : ed.doc->getPart();
    // The rectangles are copied into the task, because the engine may change its list before the
    // task runs.
    toMain(std::move(weak), [rects = ed.pages, type = ed.type, part, complete](LokDocument& doc) {
        doc.type_ = type;
        doc.currentPart_ = part;
        doc.setPages(rects, complete);
    });
}

void LokDocument::setPages(std::vector<PageRect> rects, bool complete)
{
    std::vector<PageSize> sizes;
    for (auto& page : rects)
        sizes.push_back({ page.width / LokKit::TwipsPerPoint, page.height / LokKit::TwipsPerPoint });
    pageRects_ = std::move(rects);
    // Progress is reported when the sizes change. It is also reported once when the first complete
    // count arrives, even if its sizes equal those of an earlier partial count.
    bool changed = sizes != pages_ || (complete && !loaded_);
    pages_ = std::move(sizes);
    // loaded_ never goes back to false.
    loaded_ = loaded_ || complete;
    if (changed && listener_.progress)
        listener_.progress(pageCount(), loaded_);
    // Marks are published again because how they map onto pages depends on pageRects_.
    publishMarks();
}

void LokDocument::showPart(std::int64_t part)
{
    if (currentPart_ == part)
        return;
    currentPart_ = part;
    // The office moves its marks to the part as it shows it; until then
    // they belong to the part left.
    caret_.reset();
    cellCursor_.reset();
    cellCursorHidden_ = false;
    selection_.clear();
    publishMarks();
}

void LokDocument::officeClickedLink(const std::string& url)
{
    if (listener_.link)
        listener_.link(url);
}

// The office tells which rectangle it redrew (in its twips, across a text
// document's pages or in the part shown), or "EMPTY" for everything.
void LokDocument::officeRedrew(const std::string& payload)
{
    if (!listener_.redrawn)
        return;
    auto rects = LokPayload::rectangles(payload);
    // An "EMPTY" payload, or no pages yet, means everything must be redrawn, which is signalled by
    // nullopt.
    if (rects.empty() || pageRects_.empty()) {
        listener_.redrawn(std::nullopt);
        return;
    }
    // Only the first rectangle of the payload is used.
    auto& rect = rects.front();
    auto first = type_ == LOK_DOCTYPE_TEXT ? std::int64_t(0) : currentPart_;
    auto last = type_ == LOK_DOCTYPE_TEXT ? static_cast<std::int64_t>(pageRects_.size()) - 1 : currentPart_;
    for (auto page = first; page <= last && page < static_cast<std::int64_t>(pageRects_.size()); ++page) {
        auto& origin = pageRects_[page];
        // In a text document the rectangle is reported on every page it overlaps, each time
        // relative to that page. With pages at y 0 and 16838, each 16838 high, a rectangle from y
        // 16000 to 17000 is reported on both.
        if (type_ == LOK_DOCTYPE_TEXT
            && (rect.y + rect.height <= origin.y || rect.y >= origin.y + origin.height))
            continue;
        listener_.redrawn(PageMark { page, { (rect.x - origin.x) / LokKit::TwipsPerPoint,
                                               (rect.y - origin.y) / LokKit::TwipsPerPoint,
                                               rect.width / LokKit::TwipsPerPoint, rect.height / LokKit::TwipsPerPoint } });
    }
}

void LokDocument::officeMovedMarks(int type, const std::string& payload)
{
    auto rects = LokPayload::rectangles(payload);
    switch (type) {
    case LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR:
        // An empty payload clears the caret.
        caret_ = rects.empty() ? std::nullopt : std::optional<PageRect>(rects.front());
        break;
    case LOK_CALLBACK_CURSOR_VISIBLE:
        caretVisible_ = LokPayload::cursorVisible(payload);
        break;
    case LOK_CALLBACK_TEXT_SELECTION:
        selection_ = rects;
        break;
    case LOK_CALLBACK_CELL_CURSOR:
        // The office hides its cell cursor while a cell is edited; the
        // frame stays on that cell (see publishMarks).
        cellCursorHidden_ = rects.empty();
        // An empty cell cursor keeps its last rectangle, so the frame can stay on the cell being
        // edited.
        if (!rects.empty())
            cellCursor_ = rects.front();
        break;
    }
    publishMarks();
}

// From the office's twips to a page's points: a text document's pages
// stand one below the other, any other document shows one part at a time.
std::optional<PageMark> LokDocument::toPageMark(const PageRect& rect) const
{
    if (pageRects_.empty())
        return std::nullopt;
    std::int64_t page = type_ == LOK_DOCTYPE_TEXT ? 0 : currentPart_;
    if (type_ == LOK_DOCTYPE_TEXT) {
        // Text pages are walked down while the next page starts at or above the rectangle's top.
        // With pages at y 0, 16838 and 33676, a rectangle at y 20000 falls on page 1.
        while (page + 1 < static_cast<std::int64_t>(pageRects_.size()) && rect.y >= pageRects_[page + 1].y)
            ++page;
    }
    // currentPart_ may lie outside the list, for example before the pages arrive, and then there
    // is no mark.
    if (page < 0 || page >= static_cast<std::int64_t>(pageRects_.size()))
        return std::nullopt;
    auto& origin = pageRects_[page];
    return PageMark { page, { (rect.x - origin.x) / LokKit::TwipsPerPoint, (rect.y - origin.y) / LokKit::TwipsPerPoint,
                                rect.width / LokKit::TwipsPerPoint, rect.height / LokKit::TwipsPerPoint } };
}

void LokDocument::publishMarks()
{
    EditMarks marks;
    if (caret_ && caretVisible_)
        marks.caret = toPageMark(*caret_);
    // A cell being edited keeps its frame around the text cursor; without
    // one, a hidden cell cursor means nothing is current (a shape is).
    if (cellCursor_ && (!cellCursorHidden_ || marks.caret))
        marks.cellCursor = toPageMark(*cellCursor_);
    for (auto& rect : selection_) {
        if (auto mark = toPageMark(rect))
            marks.selection.push_back(*mark);
    }
    // Listeners hear only real changes, not repeats of the same marks.
    if (marks == marks_)
        return;
    marks_ = std::move(marks);
    if (listener_.marks)
        listener_.marks(marks_);
}

void LokDocument::recount()
{
    // Size changes that arrive while a count is queued are folded into it. The flag is cleared on
    // the main queue only after that count has posted its pages.
    if (recountQueued_)
        return;
    recountQueued_ = true;
    onEngine([weak = weak_from_this()](LokEngineDocument& ed) {
        if (!ed.doc)
            return;
        countAndPost(weak, ed, [weak] { toMain(weak, [](LokDocument& doc) { doc.recountQueued_ = false; }); });
    });
}

void LokDocument::reportError(int code)
{
    if (listener_.error)
        listener_.error(code);
}

void LokDocument::publishModified()
{
    bool modified = edits_.isModified();
    // Listeners hear only when the modified state actually flips.
    if (reportedModified_ == modified)
        return;
    reportedModified_ = modified;
    if (listener_.modified)
        listener_.modified(modified);
}

void LokDocument::officeReportedModified(bool modified)
{
    edits_.officeReportedModified(modified);
    publishModified();
}

// pdfResult -1 exports PDF; otherwise saves in the target's own format.
void LokDocument::write(const std::string& target, int mode, ResultCompletion completion)
{
    bool pdf = mode < 0;
    if (closed_ || !loaded_) {
        int error = closed_ ? ErrorSessionClosed : ErrorNotLoaded;
        platform::MainQueue::main().async([completion = std::move(completion), error] { completion(SaveResultRefused, error); });
        return;
    }
    // Only a save to the document's own path clears the modified state afterwards. A copy saved
    // elsewhere, or a PDF, leaves it as it was.
    bool own = !pdf && target == path_;
    auto extension = pdf ? std::string("pdf") : LokKit::lowerExtension(target);
    // A target without an extension is written in the format given by the opened file's extension.
    if (extension.empty())
        extension = LokKit::lowerExtension(path_);
    // A save writes what was typed before it was asked for; what comes
    // after runs on the engine thread after it and stays unsaved.
    auto count = edits_.taken();
    onEngine([weak = weak_from_this(), engine = engine_, target, extension, pdf, own, count,
                 completion = std::move(completion)](LokEngineDocument& ed) mutable {
        int result = SaveResultRefused;
        int error = ErrorSessionClosed;
        if (ed.doc) {
            bool ok = false;
            try {
                std::string message;
                ok = pdf ? ed.saveAs(target, extension, message, engine->office())
                         : ed.save(target, extension, message, *engine);
            } catch (const std::exception& exception) {
                std::cerr << "orvanta: the engine failed to write " << target << ": " << exception.what() << std::endl;
            }
            result = ok ? SaveResultSaved : SaveResultFailed;
            // A failed save reports ownForm's failure code if it has one, and ErrorSaveFailed
            // otherwise. A failed PDF export is always ErrorExportFailed.
            error = ok ? ErrorNone : pdf ? ErrorExportFailed : ed.ownForm.failure().value_or(ErrorSaveFailed);
        }
        platform::MainQueue::main().post([weak, own, count, result, error, completion = std::move(completion)] {
            auto self = weak.lock();
            if (self && !self->closed_ && own && result == SaveResultSaved) {
                // edits_.saved clears edits only up to count, so anything typed while the save ran
                // still counts as unsaved.
                self->edits_.saved(count);
                self->publishModified();
            }
            completion(result, error);
        });
    }, LokEngine::Kind::Write);
}

}  // namespace vexo
