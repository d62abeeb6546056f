#include "vexo/LokSheets.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokKeys.h"
#include "vexo/LokPayload.h"

#include <algorithm>

namespace vexo {

namespace {

// The margin shown around a spreadsheet's cells with content, and the least
// it shows of a sheet: a default column and two default rows past the last
// cell, at least five columns and twenty rows.
constexpr double SheetMarginWidth = 1280;
constexpr double SheetMarginHeight = 2 * 255;
constexpr double SheetMinimumWidth = 5 * 1280;
constexpr double SheetMinimumHeight = 20 * 255;

}  // namespace

PageRect LokSheets::sheetArea(int part, PageRect whole)
{
    if (!usedAreas_.count(part)) {
        usedAreas_[part] = cellsWithContent(part);
    } else if (auto cell = LokPayload::rectangles(cellCursor()); !cell.empty() && part == document_.doc->getPart()) {
        auto& used = usedAreas_[part];
        used.width = std::max(used.width, cell[0].x + cell[0].width);
        used.height = std::max(used.height, cell[0].y + cell[0].height);
    }
    auto& used = usedAreas_[part];
    return { 0, 0, std::min(whole.width, std::max(SheetMinimumWidth, used.width + SheetMarginWidth)),
        std::min(whole.height, std::max(SheetMinimumHeight, used.height + SheetMarginHeight)) };
}

std::string LokSheets::cellCursor()
{
    auto& bridge = *document_.bridge;
    std::lock_guard lock(bridge.mutex);
    return bridge.cellCursor;
}

// The area from the first cell to the last cell with content, found by
// going there (Ctrl+End) in a view made for this and closed again: the
// user's view, and the cell cursor the file keeps, stay where they are.
// Empty when the office makes no view or tells no cell.
PageRect LokSheets::cellsWithContent(int part)
{
    auto* doc = document_.doc;
    int shownView = doc->getView();
    int probeView = doc->createView();
    if (probeView < 0 || probeView == shownView)
        return {};
    doc->setView(probeView);
    if (!probe_)
        probe_ = std::make_unique<LokCallbackBridge>();
    {
        std::lock_guard lock(probe_->mutex);
        probe_->selection.clear();
    }
    doc->registerCallback(&LokCallbackBridge::callback, probe_.get());
    if (doc->getPart() != part)
        doc->setPart(part);
    // The office reports no cursor that stays where it was, and the new
    // view's report of where it opened comes whenever the office likes:
    // no cursor report tells that the key was taken. From the last cell,
    // one row down with Shift held always selects two cells, which the
    // office reports once it has taken both keys. The last cell is the
    // selection's upper one.
    for (int key : { LokKeys::End | LokKeys::Control, LokKeys::Down | LokKeys::Shift }) {
        doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, 0, key);
        doc->postKeyEvent(LOK_KEYEVENT_KEYUP, 0, key);
    }
    probe_->waitUntil(LokCallbackBridge::Clock::now() + std::chrono::seconds(2),
        [&] { return !LokPayload::rectangles(probe_->selection).empty(); });
    std::vector<PageRect> selected;
    {
        std::lock_guard lock(probe_->mutex);
        selected = LokPayload::rectangles(probe_->selection);
    }
    auto cursor = LokPayload::rectangles(probeCellCursor());
    doc->destroyView(probeView);
    doc->setView(shownView);
    if (cursor.empty())
        return {};
    // The cursor stands on one of the two cells; on the lower one, the
    // last cell ends where it begins.
    auto right = cursor[0].x + cursor[0].width;
    auto bottom = cursor[0].y + cursor[0].height;
    if (!selected.empty() && cursor[0].y > selected[0].y) {
        right = std::max(right, selected[0].x + selected[0].width);
        bottom = cursor[0].y;
    }
    return { 0, 0, right, bottom };
}

// The current view's cell cursor, as the office tells it when asked.
std::string LokSheets::probeCellCursor()
{
    return LokPayload::commandValues(LokKit::takeString(document_.doc->getCommandValues(".uno:CellCursor")));
}

}  // namespace vexo
