#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
}

namespace vexo {

// Sizes and positions on a page are in points (1/72 inch).
struct PageSize {
    double width = 0;
    double height = 0;
    bool operator==(const PageSize&) const = default;
};

struct PageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PageRect&) const = default;
};

// A point on one page, in that page's points.
struct PagePoint {
    std::int64_t page = 0;
    double x = 0;
    double y = 0;
};

// A rectangle on one page.
struct PageMark {
    std::int64_t page = 0;
    PageRect rect;
    bool operator==(const PageMark&) const = default;
};

// What the keyboard asks of a document besides typing text.
enum class EditKey {
    Left, Right, Up, Down, LineStart, LineEnd, PageUp, PageDown, DocumentStart, DocumentEnd,
    Return, Tab, Backspace, Delete, Escape,
};

// Where typing goes and what it acts on: the text cursor while it shows, a
// spreadsheet's current cell, and the selected stretches (one rectangle a line).
struct EditMarks {
    std::optional<PageMark> caret;
    std::optional<PageMark> cellCursor;
    std::vector<PageMark> selection;
    bool operator==(const EditMarks&) const = default;
};

// Results of saves and exports: 0 saved; 1 the engine tried and failed; 2 the
// engine refused without trying (closed session, document not loaded). A failure
// always comes with one of the error codes below.
enum SaveResult : int {
    SaveResultSaved = 0,
    SaveResultFailed = 1,
    SaveResultRefused = 2,
};

// Error codes reported through a session's error block and with failed saves.
enum ErrorCode : int {
    ErrorNone = 0,
    ErrorFileNotFound = 1,
    ErrorCannotOpen = 2,
    ErrorPasswordProtected = 3,
    ErrorSaveFailed = 4,
    ErrorExportFailed = 5,
    ErrorSessionClosed = 6,
    ErrorEngineUnavailable = 7,
    ErrorNotLoaded = 8,
    // The engine failed inside, on something the document asked of it.
    ErrorEngineFailed = 9,
    // A text or CSV file's own encoding cannot hold text typed into it, or
    // was not told for certain: it is not written over unless the user lets
    // it be saved in UTF-8.
    ErrorEncodingCannotHold = 10,
    ErrorEncodingUncertain = 11,
    // The document passes a bound on what the office is given to open.
    ErrorTooLarge = 12,
};

using ResultCompletion = std::function<void(int result, int error)>;
using RenderCompletion = std::function<void(std::shared_ptr<platform::Image> image)>;
using TextCompletion = std::function<void(std::optional<std::string> text)>;

}  // namespace vexo
