#pragma once

#include "vexo/EngineTypes.h"
#include "vexo/LokCallbackBridge.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace vexo {

class LokEngineDocument;

// How much of a spreadsheet's sheets a page shows. Engine thread only.
//
// A sheet's whole area is mostly empty cells, drawn so small that its content
// cannot be read; a sheet shows its cells with content and a margin. The last
// of them is found once per sheet; later the area grows to take in the cell
// cursor wherever the user moves or types.
class LokSheets {
public:
    explicit LokSheets(LokEngineDocument& document)
        : document_(document)
    {
    }

    // Finds the cells with content of every sheet not measured yet, then
    // runs done, in a task of its own.
    void measure(std::function<void()> done);

    // The part of a sheet whose whole area is given that a page shows, in twips.
    PageRect sheetArea(int part, PageRect whole);

    // The office may report to the views made to measure sheets until the
    // document closes.
    void close() { probe_.reset(); }

    // The view made to measure sheets, or -1: other sheets are sized and
    // drawn in it, since switching the user's view to another sheet ends the
    // cell edit there.
    int probeView() const { return probe_ ? probeView_ : -1; }

    // From a sheet's last cell with content: the area from the first cell to
    // it. cursor is where the cell cursor stands after going one row down
    // from the last cell with Shift held, selected what that selected.
    static PageRect cellsWithContent(const PageRect& cursor, const std::vector<PageRect>& selected);

private:
    std::string cellCursor();

    LokEngineDocument& document_;
    // Per sheet, the cells with content as far as known, in twips.
    std::map<int, PageRect> usedAreas_;
    std::set<int> justMeasured_;
    // The view made to measure sheets, and its callbacks.
    std::unique_ptr<LokCallbackBridge> probe_;
    int probeView_ = -1;
};

}  // namespace vexo
