#pragma once

#include "vexo/EngineTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexo {

// One open document of a backend. Every member is called on the main thread.
// Contract for every implementation:
// - Listener events and completions run on the main queue, never during the call
//   that caused them; each completion runs exactly once.
// - Loading reports (pages so far, complete) with a count that never shrinks while
//   loading, ending with one report whose complete flag is set, or with an error.
// - After close() no listener event and no completion of a later call arrives,
//   except that later calls complete with SaveResultRefused / ErrorSessionClosed,
//   nullptr images or no text.
class BackendDocument {
public:
    struct Listener {
        std::function<void(std::int64_t pages, bool complete)> progress;
        std::function<void(int code)> error;
        std::function<void(bool modified)> modified;
        std::function<void(const std::string& url)> link;
        // The caret, cell cursor or selection moved.
        std::function<void(const EditMarks& marks)> marks;
        // The engine redrew part of the pages after it took an edit: what
        // was rendered of that region of one page before is stale; with no
        // region, of every page. Backends that render edits at once need not
        // report it.
        std::function<void(std::optional<PageMark> region)> redrawn;
    };

    virtual ~BackendDocument() = default;

    virtual const std::string& path() const = 0;
    virtual std::int64_t pageCount() const = 0;
    virtual bool isLoaded() const = 0;
    // Nothing for a page not loaded yet.
    virtual std::optional<PageSize> pageSize(std::int64_t page) const = 0;
    virtual bool isModified() const = 0;
    // A spreadsheet: its pages are sheets of cells, shown at their own size
    // rather than fitted to the window.
    virtual bool isSpreadsheet() const { return false; }

    // Draws the region (in page points) of a page into an RGBA image of the given
    // pixel size. Rendering runs off the main thread where the backend can.
    virtual void renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
        RenderCompletion completion) = 0;
    void renderPage(std::int64_t page, int pixelWidth, int pixelHeight, RenderCompletion completion);
    // The scale the screen draws the pages at, in device pixels a point, in
    // square tiles of tilePixels: an engine that places its marks by its own
    // drawing (a sheet's rows fall on whole pixels) places them for it.
    virtual void setDrawingScale(double pixelsPerPoint, int tilePixels) { (void)pixelsPerPoint; (void)tilePixels; }

    // Saves in the document's own format to its own path.
    virtual void save(ResultCompletion completion) = 0;
    // Saves in the format of the target's extension (its own format when it has
    // none); the document stays tied to its own path.
    virtual void saveTo(const std::string& path, ResultCompletion completion) = 0;
    virtual void exportPdf(const std::string& path, ResultCompletion completion) = 0;

    // Editing at the cursor. "\n" in text is the return key. A tap places the
    // cursor; a drag selects from its start to its end.
    virtual void tap(std::int64_t page, double x, double y) = 0;
    virtual void drag(PagePoint from, PagePoint to) = 0;
    // The second or third click of a double or triple click, after the first
    // came as a tap: selects the word or the paragraph there.
    virtual void multiClick(PagePoint at, int clicks) { tap(at.page, at.x, at.y); (void)clicks; }
    // Movement (extending the selection as it moves when asked), Return, Tab,
    // Backspace, Delete and Escape, as in any editor.
    virtual void pressKey(EditKey key, bool extendSelection) = 0;
    virtual const EditMarks& editMarks() const = 0;
    virtual void typeText(const std::string& utf8) = 0;
    virtual void deleteBackward(int count) = 0;
    virtual void selectAll() = 0;
    virtual void copyText(TextCompletion completion) = 0;
    virtual void pasteText(const std::string& utf8) = 0;
    // Takes back the last change (typing, a deletion, a paste), as the
    // engine's own undo does.
    virtual void undo() = 0;
    // Lets later saves write a text or CSV file in UTF-8 where its own
    // encoding cannot hold its text or was not told for certain (saves fail
    // with ErrorEncodingCannotHold or ErrorEncodingUncertain until then).
    virtual void allowUtf8() {}

    virtual void close() = 0;
    virtual bool isClosed() const = 0;
};

}  // namespace vexo
