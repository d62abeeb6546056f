#pragma once

#include "vexo/EngineTypes.h"
#include "vexo/LokCallbackBridge.h"

#include <map>
#include <memory>
#include <string>

namespace vexo {

class LokEngineDocument;

// How much of a spreadsheet's sheets a page shows. Engine thread only.
//
// A sheet's whole area is mostly empty cells, drawn so small that its content
// cannot be read; a sheet shows its cells with content and a margin. The last
// of them is found once; later the area grows to take in the cell cursor
// wherever the user moves or types.
class LokSheets {
public:
    explicit LokSheets(LokEngineDocument& document)
        : document_(document)
    {
    }

    // The part of a sheet whose whole area is given that a page shows, in twips.
    PageRect sheetArea(int part, PageRect whole);

    // The office may report to the views made to measure sheets until the
    // document closes.
    void close() { probe_.reset(); }

private:
    std::string cellCursor();
    PageRect cellsWithContent(int part);
    std::string probeCellCursor();

    LokEngineDocument& document_;
    // Per sheet, the cells with content as far as known, in twips.
    std::map<int, PageRect> usedAreas_;
    // The callbacks of the views made to measure sheets; kept until the
    // document closes, as the office may still be reporting to it.
    std::unique_ptr<LokCallbackBridge> probe_;
};

}  // namespace vexo
