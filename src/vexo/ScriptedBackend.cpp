/*
 * Stands in for a document engine, driven by scripts: each document opened through ScriptedBackend
 * follows a ScriptedDocumentScript. It loads in steps posted to the main queue, renders
 * placeholder images, and writes saves and exports to disk with scripted results. Its text is
 * edited as in a plain editor, using caret and anchor byte offsets. Every listener callback goes
 * through post, which holds the document only weakly and drops the task once the document is gone
 * or closed. Edits change content_, then publishMarks turns caret and selection into page-0
 * rectangles on a fixed character grid, and setModified/publishModified feed EditCount so the
 * listener hears only changes of the modified state.
 */
#include "vexo/ScriptedBackend.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vexo {

namespace {

// Reads the whole file as bytes; nullopt only when it cannot be opened, and start then treats the
// file as empty text.
std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncates and writes the file; the result is the stream state after flushing, so a file that
// cannot be opened or written gives false, which write turns into SaveResultFailed.
bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

ScriptedDocument::ScriptedDocument(std::string path, ScriptedDocumentScript script, Listener listener)
    : path_(std::move(path))
    , script_(std::move(script))
    , listener_(std::move(listener))
    , reportedModified_(script_.modified)
{
    // One edit is taken so that edits_.isModified() agrees with reportedModified_, which starts
    // from the script; publishModified then stays quiet until the state really changes.
    if (script_.modified)
        edits_.edited();
}

void ScriptedDocument::start()
{
    std::error_code ignored;
    // A missing file becomes ErrorFileNotFound unless the script already names an error; the
    // listener hears of it only when advanceLoading runs.
    if (!script_.openError && !std::filesystem::exists(path_, ignored))
        script_.openError = ErrorFileNotFound;
    // Scripted content wins over the file, and an unreadable file gives empty text; caret and
    // anchor then sit after the last byte, with nothing selected.
    content_ = script_.content ? *script_.content : readFile(path_).value_or("");
    caret_ = anchor_ = content_.size();
    if (!script_.holdLoading) {
        // One task per load step plus one for the final report: with loadSteps {3, 7}, three tasks
        // report 3, then 7, then pageCount as complete, each on a later turn of the main queue.
        for (std::size_t i = 0; i <= script_.loadSteps.size(); ++i)
            post([](ScriptedDocument& doc) { doc.advanceLoading(); });
    }
}

void ScriptedDocument::post(std::function<void(ScriptedDocument&)> task)
{
    // The task holds only a weak pointer, so a queued callback neither keeps the document alive
    // nor runs after it is destroyed or closed.
    platform::MainQueue::main().async([weak = weak_from_this(), task = std::move(task)] {
        auto self = weak.lock();
        if (self && !self->closed_)
            task(*self);
    });
}

void ScriptedDocument::advanceLoading()
{
    // Once loaded, failed or closed, further calls do nothing, so extra posted tasks or direct
    // calls are harmless.
    if (loaded_ || failed_ || closed_)
        return;
    // An open error fails the load at its first step, before any page count is reported, and is
    // delivered to the listener directly rather than posted.
    if (script_.openError) {
        failed_ = true;
        if (listener_.error)
            listener_.error(script_.openError);
        return;
    }
    if (nextStep_ < script_.loadSteps.size()) {
        // Reported counts never go down: steps {5, 3} report 5 and then 5 again.
        report(std::max(reportedPages_, script_.loadSteps[nextStep_++]), false);
        return;
    }
    loaded_ = true;
    report(std::max(reportedPages_, script_.pageCount), true);
    // The initial caret, after the last character, is published once loading completes.
    publishMarks();
}

void ScriptedDocument::report(std::int64_t pages, bool complete)
{
    // pageCount() and pageSize() read reportedPages_, so pages become usable as each count is
    // reported, before loaded_ is set.
    reportedPages_ = pages;
    if (listener_.progress)
        listener_.progress(pages, complete);
}

std::optional<PageSize> ScriptedDocument::pageSize(std::int64_t page) const
{
    // Negative or not yet reported pages have no size, which makes renderRegion give no image for
    // them.
    if (page < 0 || page >= reportedPages_)
        return std::nullopt;
    // pageSizes overrides the first pages by index; later pages fall back to the single pageSize.
    if (page < static_cast<std::int64_t>(script_.pageSizes.size()))
        return script_.pageSizes[page];
    return script_.pageSize;
}

void ScriptedDocument::renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
    RenderCompletion completion)
{
    // Each request is counted and recorded, even one that yields no image.
    ++renderCount_;
    renderedRegions_.emplace_back(page, region);
    std::shared_ptr<platform::Image> image;
    // An image is drawn only for an open document, a reported page and a positive pixel size;
    // otherwise the completion gets a null image. In both cases the completion runs on a later
    // turn of the main queue.
    if (!closed_ && pageSize(page) && pixelWidth > 0 && pixelHeight > 0) {
        // White paper with a grey frame and a mark whose colour tells the page.
        image = std::make_shared<platform::Image>(pixelWidth, pixelHeight);
        // The page number mod 200 is shifted into the top byte and added to the base mark colour,
        // so neighbouring pages draw different marks.
        auto mark = 0x203040FFu + (static_cast<std::uint32_t>(page % 200) << 24);
        for (int y = 0; y < pixelHeight; ++y) {
            for (int x = 0; x < pixelWidth; ++x) {
                bool frame = x == 0 || y == 0 || x == pixelWidth - 1 || y == pixelHeight - 1;
                // The mark covers the inside of the second quarter in each direction; for 100×80
                // pixels, that is x 26..49 and y 21..39.
                bool inMark = x > pixelWidth / 4 && x < pixelWidth / 2 && y > pixelHeight / 4 && y < pixelHeight / 2;
                image->setPixel(x, y, frame ? 0x808080FFu : inMark ? mark : 0xFFFFFFFFu);
            }
        }
    }
    platform::MainQueue::main().async(
        [completion = std::move(completion), image = std::move(image)] { completion(image); });
}

// Scripted results are used up front first; once the queue is empty, each call gets
// (SaveResultSaved, ErrorNone).
std::pair<int, int> ScriptedDocument::nextResult(std::deque<std::pair<int, int>>& results)
{
    if (results.empty())
        return { SaveResultSaved, ErrorNone };
    auto result = results.front();
    results.pop_front();
    return result;
}

int ScriptedDocument::write(const std::string& path, const std::string& bytes, int result, int error,
    ResultCompletion completion)
{
    // A closed or not yet loaded document refuses whatever the script said, so nothing is written.
    if (closed_) {
        result = SaveResultRefused;
        error = ErrorSessionClosed;
    } else if (!loaded_) {
        result = SaveResultRefused;
        error = ErrorNotLoaded;
    }
    // Only a SaveResultSaved result touches the disk; a real write failure turns a scripted
    // success into SaveResultFailed.
    if (result == SaveResultSaved && !writeFile(path, bytes)) {
        result = SaveResultFailed;
        error = ErrorSaveFailed;
    }
    // The completion runs on a later turn, while the returned result lets the caller record the
    // path at once.
    platform::MainQueue::main().async([completion = std::move(completion), result, error] { completion(result, error); });
    return result;
}

void ScriptedDocument::save(ResultCompletion completion)
{
    ++saveCount_;
    // save and saveTo draw from the same saveResults queue, in call order.
    auto [result, error] = nextResult(script_.saveResults);
    // The text is written now, but the save counts only once it completes:
    // edits taken meanwhile keep the document modified.
    auto done = [weak = weak_from_this(), count = edits_.taken(), completion = std::move(completion)](
                    int result, int error) {
        auto self = weak.lock();
        // Only a successful save of a living, open document marks the captured count saved; a
        // failed or refused one leaves the modified state as it was.
        if (self && !self->closed_ && result == SaveResultSaved) {
            self->edits_.saved(count);
            self->publishModified();
        }
        completion(result, error);
    };
    if (write(path_, content_, result, error, std::move(done)) == SaveResultSaved)
        savedPaths_.push_back(path_);
}

void ScriptedDocument::saveTo(const std::string& path, ResultCompletion completion)
{
    // Counts as a save and uses saveResults, but passes the completion on as is, so the modified
    // state is left alone.
    ++saveCount_;
    auto [result, error] = nextResult(script_.saveResults);
    if (write(path, content_, result, error, std::move(completion)) == SaveResultSaved)
        savedPaths_.push_back(path);
}

void ScriptedDocument::exportPdf(const std::string& path, ResultCompletion completion)
{
    auto [result, error] = nextResult(script_.exportResults);
    // The export is the content behind a short PDF header, and it draws its result from
    // exportResults, not saveResults.
    if (write(path, "%PDF-1.4\n% scripted export\n" + content_, result, error, std::move(completion)) == SaveResultSaved)
        exportedPaths_.push_back(path);
}

void ScriptedDocument::tap(std::int64_t page, double x, double y)
{
    if (closed_)
        return;
    // Only page 0 holds text, so only there does a tap move the caret, collapsing any selection.
    if (page == 0)
        moveCursor(offsetAt(x, y), false);
    // A link scripted for the page is reported on a later turn, after any caret move.
    auto link = script_.links.find(page);
    if (link == script_.links.end())
        return;
    post([url = link->second](ScriptedDocument& doc) {
        if (doc.listener_.link)
            doc.listener_.link(url);
    });
}

void ScriptedDocument::drag(PagePoint from, PagePoint to)
{
    if (closed_ || from.page != 0 || to.page != 0)
        return;
    // The anchor goes at the start point and the caret at the end, so a backward drag leaves the
    // caret at the selection's start.
    anchor_ = offsetAt(from.x, from.y);
    moveCursor(offsetAt(to.x, to.y), true);
}

void ScriptedDocument::multiClick(PagePoint at, int clicks)
{
    if (closed_ || at.page != 0)
        return;
    // Word characters are ASCII letters and digits plus any byte with the high bit set, so
    // non-ASCII UTF-8 letters count too.
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80); };
    auto at0 = offsetAt(at.x, at.y);
    std::size_t from = at0, to = at0;
    // Three or more clicks select the line without its newline: in "ab\ncd", a click at offset 4
    // selects [3, 5).
    if (clicks >= 3) {
        // Searching from at0 - 1 finds the newline ending the previous line even when the click
        // sits just after it; a click at 0 always starts at 0, even if the text begins with a
        // newline.
        from = content_.rfind('\n', at0 == 0 ? 0 : at0 - 1);
        from = from == std::string::npos || at0 == 0 ? 0 : from + 1;
        to = content_.find('\n', at0);
        to = to == std::string::npos ? content_.size() : to;
    } else {
        // Fewer than three clicks grow outward over word characters; a click between two non-word
        // characters selects nothing.
        while (from > 0 && isWord(content_[from - 1]))
            --from;
        while (to < content_.size() && isWord(content_[to]))
            ++to;
    }
    anchor_ = from;
    moveCursor(to, true);
}

namespace {

bool continuation(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; cursor offsets never stop on one.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps over one whole UTF-8 character; at or past the end it returns the end.
std::size_t nextOffset(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    ++at;
    while (at < text.size() && continuation(text[at]))
        ++at;
    return at;
}

std::size_t previousOffset(const std::string& text, std::size_t at)
{
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && continuation(text[at]))
        --at;
    return at;
}

std::size_t lineStart(const std::string& text, std::size_t at)
{
    // The search starts at at - 1, so an offset just after a newline is its own line's start.
    auto newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

std::size_t lineEnd(const std::string& text, std::size_t at)
{
    auto newline = text.find('\n', at);
    return newline == std::string::npos ? text.size() : newline;
}

// Counts characters, not bytes, in [from, to); grid columns rest on this, so "é", two bytes, takes
// one column.
std::size_t characters(const std::string& text, std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    for (auto at = from; at < to; at = nextOffset(text, at))
        ++count;
    return count;
}

}  // namespace

std::size_t ScriptedDocument::offsetInLine(std::size_t start, std::size_t column) const
{
    auto end = lineEnd(content_, start);
    auto at = start;
    // Moves at most column characters and stops at the line's end, so a column past a short line
    // lands on that line's end.
    for (std::size_t i = 0; i < column && at < end; ++i)
        at = nextOffset(content_, at);
    return at;
}

std::size_t ScriptedDocument::offsetAt(double x, double y) const
{
    auto line = static_cast<long>(std::floor((y - TextTop) / LineHeight));
    std::size_t start = 0;
    for (long i = 0; i < line && lineEnd(content_, start) < content_.size(); ++i)
        start = lineEnd(content_, start) + 1;
    // Rounds to the nearest boundary: x = 81 gives (81 - 72) / 6 = 1.5, rounded to column 2;
    // points left of the margin give column 0.
    auto column = std::lround(std::max(0.0, (x - TextLeft) / CharWidth));
    return offsetInLine(start, static_cast<std::size_t>(column));
}

void ScriptedDocument::pressKey(EditKey key, bool select)
{
    if (closed_)
        return;
    auto& text = content_;
    // The column is counted in characters before the move, so Up and Down keep it across lines
    // whose bytes differ, clamped to the target line's end.
    auto start = lineStart(text, caret_);
    auto column = characters(text, start, caret_);
    switch (key) {
    case EditKey::Left: moveCursor(previousOffset(text, caret_), select); break;
    case EditKey::Right: moveCursor(nextOffset(text, caret_), select); break;
    case EditKey::LineStart: moveCursor(start, select); break;
    case EditKey::LineEnd: moveCursor(lineEnd(text, caret_), select); break;
    case EditKey::PageUp:
    case EditKey::DocumentStart: moveCursor(0, select); break;
    case EditKey::PageDown:
    case EditKey::DocumentEnd: moveCursor(text.size(), select); break;
    case EditKey::Up:
        // From the first line Up goes to offset 0; otherwise to the same column on the line
        // before.
        moveCursor(start == 0 ? 0 : offsetInLine(lineStart(text, start - 1), column), select);
        break;
    case EditKey::Down: {
        auto end = lineEnd(text, caret_);
        // From the last line Down goes to the end of the text.
        moveCursor(end == text.size() ? end : offsetInLine(end + 1, column), select);
        break;
    }
    case EditKey::Return: typeText("\n"); break;
    case EditKey::Tab: typeText("\t"); break;
    case EditKey::Backspace: deleteBackward(1); break;
    case EditKey::Delete:
        // With nothing selected, Delete first selects the next character; at the end that stays
        // empty and replaceSelection does nothing.
        if (anchor_ == caret_)
            anchor_ = nextOffset(text, caret_);
        replaceSelection("");
        break;
    case EditKey::Escape: moveCursor(caret_, false); break;
    }
}

void ScriptedDocument::moveCursor(std::size_t to, bool select)
{
    // Clamped to the text's end; without select the selection collapses, with it the anchor stays
    // put.
    caret_ = std::min(to, content_.size());
    if (!select)
        anchor_ = caret_;
    publishMarks();
}

std::pair<std::size_t, std::size_t> ScriptedDocument::selectionRange() const
{
    return { std::min(anchor_, caret_), std::max(anchor_, caret_) };
}

void ScriptedDocument::replaceSelection(const std::string& utf8)
{
    auto [from, to] = selectionRange();
    // An empty selection replaced by empty text is no change: nothing is pushed for undo and the
    // modified state stays.
    if (from == to && utf8.empty())
        return;
    // The state before the change is pushed, so undo restores content, caret and anchor together.
    undoable_.emplace_back(content_, caret_, anchor_);
    content_.replace(from, to - from, utf8);
    caret_ = anchor_ = from + utf8.size();
    setModified(true);
    publishMarks();
    // As an engine that draws in its own time does.
    reportRedrawn();
}

void ScriptedDocument::typeText(const std::string& utf8)
{
    if (closed_ || utf8.empty())
        return;
    replaceSelection(utf8);
}

void ScriptedDocument::deleteBackward(int count)
{
    if (closed_ || count <= 0)
        return;
    if (anchor_ == caret_) {
        // With nothing selected, count characters before the caret are selected and then removed;
        // at offset 0 nothing happens.
        for (int i = 0; i < count; ++i)
            anchor_ = previousOffset(content_, anchor_);
    }
    replaceSelection("");
}

void ScriptedDocument::selectAll()
{
    anchor_ = 0;
    moveCursor(content_.size(), true);
}

void ScriptedDocument::copyText(TextCompletion completion)
{
    std::optional<std::string> text;
    auto [from, to] = selectionRange();
    if (!closed_ && from != to)
        text = content_.substr(from, to - from);
    // The completion gets nullopt when closed or nothing is selected, and runs on a later turn.
    platform::MainQueue::main().async([completion = std::move(completion), text] { completion(text); });
}

PageRect ScriptedDocument::rectBetween(std::size_t from, std::size_t to) const
{
    auto start = lineStart(content_, from);
    std::size_t line = 0;
    // Line number of from: the count of newlines before its line's start.
    for (auto at = content_.find('\n'); at != std::string::npos && at < start; at = content_.find('\n', at + 1))
        ++line;
    // Spans from's column to to's column, one line high; a caret gives a zero-width rect, and
    // publishMarks keeps from and to on one line.
    return { TextLeft + CharWidth * static_cast<double>(characters(content_, start, from)),
        TextTop + LineHeight * static_cast<double>(line), CharWidth * static_cast<double>(characters(content_, from, to)),
        LineHeight };
}

void ScriptedDocument::publishMarks()
{
    EditMarks marks;
    marks.caret = PageMark { 0, rectBetween(caret_, caret_) };
    auto [from, to] = selectionRange();
    while (from < to) {
        auto end = std::min(to, lineEnd(content_, from));
        marks.selection.push_back({ 0, rectBetween(from, end) });
        from = end + 1;
    }
    reportMarks(std::move(marks));
}

void ScriptedDocument::reportMarks(EditMarks marks)
{
    // Marks equal to the last ones are not reported again, so moves that change nothing stay
    // quiet.
    if (marks == marks_)
        return;
    marks_ = std::move(marks);
    post([marks = marks_](ScriptedDocument& doc) {
        if (doc.listener_.marks)
            doc.listener_.marks(marks);
    });
}

void ScriptedDocument::pasteText(const std::string& utf8)
{
    typeText(utf8);
}

void ScriptedDocument::undo()
{
    if (closed_ || undoable_.empty())
        return;
    // Each undo pops one change and counts as a further edit; undo itself is not recorded, so it
    // cannot be redone.
    std::tie(content_, caret_, anchor_) = undoable_.back();
    undoable_.pop_back();
    setModified(true);
    publishMarks();
}

void ScriptedDocument::close()
{
    // Only a flag: posted tasks drop their callbacks once it is set, and the methods that test it
    // do nothing afterwards.
    closed_ = true;
}

void ScriptedDocument::setModified(bool modified)
{
    // true takes an edit; false treats the current text as matching the file.
    if (modified)
        edits_.edited();
    else
        edits_.markUnmodified();
    publishModified();
}

void ScriptedDocument::publishModified()
{
    bool modified = edits_.isModified();
    // The listener hears only real changes of state, on a later turn.
    if (reportedModified_ == modified)
        return;
    reportedModified_ = modified;
    post([modified](ScriptedDocument& doc) {
        if (doc.listener_.modified)
            doc.listener_.modified(modified);
    });
}

void ScriptedDocument::reportRedrawn(std::optional<PageMark> region)
{
    // Redraw reports are not deduplicated; each change posts one.
    post([region](ScriptedDocument& doc) {
        if (doc.listener_.redrawn)
            doc.listener_.redrawn(region);
    });
}

void ScriptedDocument::reportError(int code)
{
    post([code](ScriptedDocument& doc) {
        if (doc.listener_.error)
            doc.listener_.error(code);
    });
}

// A script for the exact path wins over the default and is passed to the document by value.
// Loading starts before the document is returned, but its reports come only on later turns.
std::shared_ptr<BackendDocument> ScriptedBackend::open(const std::string& path, BackendDocument::Listener listener)
{
    auto found = scripts_.find(path);
    auto document = std::make_shared<ScriptedDocument>(
        path, found != scripts_.end() ? found->second : defaultScript_, std::move(listener));
    document->start();
    // Only a weak reference is kept, so lastDocument() is null once every owner has let the
    // document go.
    last_ = document;
    ++openCount_;
    return document;
}

void ScriptedBackend::whenStarted(std::function<void()> started)
{
    // While held, callbacks wait for finishStart; otherwise the base class handles them.
    if (startHeld_)
        waitingForStart_.push_back(std::move(started));
    else
        Backend::whenStarted(std::move(started));
}

void ScriptedBackend::finishStart(std::optional<platform::Exception> failure)
{
    // The failure is stored before the waiting callbacks are queued, so each can read it through
    // startFailure() when it runs.
    startHeld_ = false;
    startFailure_ = std::move(failure);
    for (auto& started : std::exchange(waitingForStart_, {}))
        platform::MainQueue::main().async(std::move(started));
}

void ScriptedBackend::script(const std::string& path, ScriptedDocumentScript script)
{
    // Replaces any script for the path; documents already open keep the one they were given.
    scripts_[path] = std::move(script);
}

void ScriptedBackend::setDefaultScript(ScriptedDocumentScript script)
{
    defaultScript_ = std::move(script);
}

std::shared_ptr<ScriptedDocument> ScriptedBackend::lastDocument() const
{
    return last_.lock();
}

}  // namespace vexo
