/*
 * Takes the office's callbacks for one view on the office's own threads and sends each one of two
 * ways. Reports the document must act on (modified state, link clicks, size changes, redraws,
 * cursor and selection moves) are posted to the main queue through LokDocument::toMain. The latest
 * selection, cell cursor, cell address and shape selection are stored under the mutex for the
 * engine thread to read. The office is given callback as the entry point, with the bridge as its
 * data pointer, and take sorts the reports.
 */
#include "vexo/LokCallbackBridge.h"

#include "vexo/LokDocument.h"
#include "vexo/LokKit.h"
#include "vexo/LokPayload.h"

namespace vexo {

void LokCallbackBridge::callback(int type, const char* payload, void* data) noexcept
{
    auto* bridge = static_cast<LokCallbackBridge*>(data);
    // No exception may cross back into the office's C callback, so any failure becomes the
    // document's engine error instead.
    try {
        bridge->take(type, payload);
    } catch (const std::exception& exception) {
        LokDocument::engineFailed(bridge->document, ErrorEngineFailed, exception.what());
    } catch (...) {
        LokDocument::engineFailed(bridge->document, ErrorEngineFailed, "unknown failure");
    }
}

void LokCallbackBridge::take(int type, const char* payload)
{
    // A null payload is treated as empty text, so every branch below can parse a string.
    std::string text = payload ? payload : "";
    if (type == LOK_CALLBACK_GRAPHIC_SELECTION) {
        std::lock_guard lock(mutex);
        shapeSelection = text;
    } else if (type == LOK_CALLBACK_STATE_CHANGED) {
        if (auto modified = LokPayload::modifiedStatus(text))
            LokDocument::toMain(document, [modified = *modified](LokDocument& doc) { doc.officeReportedModified(modified); });
    } else if (type == LOK_CALLBACK_HYPERLINK_CLICKED) {
        LokDocument::toMain(document, [url = LokPayload::hyperlink(text)](LokDocument& doc) { doc.officeClickedLink(url); });
    } else if (type == LOK_CALLBACK_DOCUMENT_SIZE_CHANGED) {
        LokDocument::toMain(document, [](LokDocument& doc) { doc.recount(); });
    } else if (type == LOK_CALLBACK_INVALIDATE_TILES) {
        // The payload is copied into the task because the task runs later, on the main queue.
        LokDocument::toMain(document, [text](LokDocument& doc) { doc.officeRedrew(text); });
    } else if (type == LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR || type == LOK_CALLBACK_CURSOR_VISIBLE
        || type == LOK_CALLBACK_TEXT_SELECTION || type == LOK_CALLBACK_CELL_CURSOR) {
        // textCursorShown is atomic, so it is set without the mutex. The same report still goes on
        // to the main queue.
        if (type == LOK_CALLBACK_CURSOR_VISIBLE)
            textCursorShown = LokPayload::cursorVisible(text);
        LokDocument::toMain(document, [type, text](LokDocument& doc) { doc.officeMovedMarks(type, text); });
    }
    // The cell address is stored by its own test, apart from the chain above, because no branch
    // there handles it.
    if (type == LOK_CALLBACK_CELL_ADDRESS) {
        std::lock_guard lock(mutex);
        cellAddress = text;
    }
    // Text selection and cell cursor were posted above and are also kept here, so the engine
    // thread can read the latest without waiting on the main queue.
    if (type == LOK_CALLBACK_TEXT_SELECTION) {
        std::lock_guard lock(mutex);
        selection = text;
    } else if (type == LOK_CALLBACK_CELL_CURSOR) {
        std::lock_guard lock(mutex);
        cellCursor = text;
    }
}

}  // namespace vexo
