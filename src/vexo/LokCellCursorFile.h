#pragma once

#include <string>

namespace vexo {

// The office kit writes a spreadsheet without its view's cell cursor: the
// saved file keeps the cursor it was opened with (often A1), and the next
// opening starts there instead of where the user left off. This puts the
// cursor's cell into the saved .xlsx package as its sheet's active cell.
class LokCellCursorFile {
public:
    // Sets the active cell of the sheet (0-based, in the package's order) of
    // the .xlsx package at path; true when it is so.
    static bool keep(const std::string& path, int sheet, const std::string& address);

    // A worksheet's XML with the selection of its first sheet view on the
    // address ("D8"); unchanged for an address that names no cell.
    static std::string withActiveCell(std::string sheetXml, const std::string& address);
};

}  // namespace vexo
