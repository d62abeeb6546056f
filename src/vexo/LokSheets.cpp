#include "vexo/LokSheets.h"

#include "vexo/LokEngine.h"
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

// The last cell with content is found by going there (Ctrl+End) in a view
// made for this: the user's view, and the cell cursor the file keeps, stay
// where they are. (The view stays until the document closes: the office
// keeps a closed view's window as the one with the focus, and a PDF export
// then fails on it.) The office reports no cursor that stays
// where it was, so from the last cell, one row down with Shift held selects
// two cells, and the last cell is the selection's upper one. The office has
// taken both keys, and reported what they did, when the next task runs.
void LokSheets::measure(std::function<void()> done)
{
    int parts = document_.doc->getParts();
    int part = 0;
    while (part < parts && usedAreas_.count(part))
        ++part;
    if (part >= parts) {
        done();
        return;
    }
    document_.engine->then(
        [this, part, done = std::move(done)]() mutable {
            auto* doc = document_.doc;
            if (!doc)
                return;
            int shownView = doc->getView();
            if (!probe_) {
                int view = doc->createView();
                if (view < 0 || view == shownView) {
                    // Without a view of its own no sheet is measured.
                    for (int unmeasured = part; unmeasured < doc->getParts(); ++unmeasured)
                        usedAreas_.emplace(unmeasured, PageRect {});
                    doc->setView(shownView);
                    done();
                    return;
                }
                probe_ = std::make_unique<LokCallbackBridge>();
                probeView_ = view;
                doc->registerCallback(&LokCallbackBridge::callback, probe_.get());
            }
            doc->setView(probeView_);
            {
                std::lock_guard lock(probe_->mutex);
                probe_->selection.clear();
            }
            if (doc->getPart() != part)
                doc->setPart(part);
            for (int key : { LokKeys::End | LokKeys::Control, LokKeys::Down | LokKeys::Shift }) {
                doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, 0, key);
                doc->postKeyEvent(LOK_KEYEVENT_KEYUP, 0, key);
            }
            doc->setView(shownView);
            document_.engine->then([this, part, shownView, done = std::move(done)]() mutable {
                auto* doc = document_.doc;
                if (!doc)
                    return;
                std::vector<PageRect> selected;
                {
                    std::lock_guard lock(probe_->mutex);
                    selected = LokPayload::rectangles(probe_->selection);
                }
                doc->setView(probeView_);
                auto cursor = LokPayload::rectangles(
                    LokPayload::commandValues(LokKit::takeString(doc->getCommandValues(".uno:CellCursor"))));
                doc->setView(shownView);
                usedAreas_[part] = cursor.empty() ? PageRect {} : cellsWithContent(cursor[0], selected);
                justMeasured_.insert(part);
                measure(std::move(done));
            });
        },
        LokEngine::Kind::Input);
}

PageRect LokSheets::cellsWithContent(const PageRect& cursor, const std::vector<PageRect>& selected)
{
    // The cursor stands on one of the two cells; on the lower one, the last
    // cell ends where it begins.
    auto right = cursor.x + cursor.width;
    auto bottom = cursor.y + cursor.height;
    if (!selected.empty() && cursor.y > selected[0].y) {
        right = std::max(right, selected[0].x + selected[0].width);
        bottom = cursor.y;
    }
    return { 0, 0, right, bottom };
}

PageRect LokSheets::sheetArea(int part, PageRect whole)
{
    auto& used = usedAreas_[part];
    if (justMeasured_.erase(part)) {
        // The area as measured: the cell cursor the file keeps may stand anywhere.
    } else if (auto cell = LokPayload::rectangles(cellCursor()); !cell.empty() && part == document_.doc->getPart()) {
        used.width = std::max(used.width, cell[0].x + cell[0].width);
        used.height = std::max(used.height, cell[0].y + cell[0].height);
    }
    return { 0, 0, std::min(whole.width, std::max(SheetMinimumWidth, used.width + SheetMarginWidth)),
        std::min(whole.height, std::max(SheetMinimumHeight, used.height + SheetMarginHeight)) };
}

std::string LokSheets::cellCursor()
{
    auto& bridge = *document_.bridge;
    std::lock_guard lock(bridge.mutex);
    return bridge.cellCursor;
}

}  // namespace vexo
