#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vexo {

class LokDocument;

// What the office's callbacks for one view may touch, from the office's own
// threads: a weak link back to the document, which hears of them on the main
// queue, and what the engine thread reads of the office's latest reports.
class LokCallbackBridge {
public:
    // The office's callback for a view; data is its bridge. Runs on the
    // office's own thread: nothing may leave it. A failure here is the
    // document's engine error.
    static void callback(int type, const char* payload, void* data) noexcept;

    std::weak_ptr<LokDocument> document;
    // Guards what follows: the office may call from threads of its own.
    std::mutex mutex;
    // The latest cell cursor, and the latest cell or text selection.
    std::string cellCursor;
    std::string selection;
    // The cell cursor's address ("D8"), as the office last told it.
    std::string cellAddress;
    // In a presentation: the selected shape ("EMPTY" for none), and whether
    // text is being edited with its cursor shown.
    std::string shapeSelection = "EMPTY";
    std::atomic<bool> textCursorShown { false };

private:
    void take(int type, const char* payload);
};

}  // namespace vexo
