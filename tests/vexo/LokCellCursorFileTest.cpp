/*
 * Checks that LokCellCursorFile::withActiveCell rewrites a worksheet's XML so its first sheetView
 * selects one cell. Each case gives the input XML, the cursor's address and the XML expected back,
 * and the loop compares them case by case. An existing selection keeps its pane attribute but gets
 * the new cell, and its activeCellId becomes 0. A view without a selection gains one after its
 * pane or inside a now-opened element. A sheet-qualified or empty address leaves the XML as it
 * was.
 */
#include "vexo/LokCellCursorFile.h"

#include <gtest/gtest.h>

using vexo::LokCellCursorFile;

// The saved sheet's first view selects the cursor's cell, whatever form its
// view takes in the office's output; nothing changes for an address that is
// not one cell.
TEST(LokCellCursorFileTest, TheSheetViewSelectsTheCursorsCell)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string address;
        std::string expected;
    };
    // Every case wraps its view in the same text, so cases differ only in the sheetView, and the
    // trailing sheetData shows that what follows the views is kept.
    const std::string before = "<worksheet><sheetViews>";
    const std::string after = "</sheetViews><sheetData/></worksheet>";
    for (auto& c : std::initializer_list<Case> {
             { "a selection there", before + R"(<sheetView tabSelected="true"><selection pane="topLeft" activeCell="A1" activeCellId="0" sqref="A1"/></sheetView>)" + after,
                 "D8", before + R"(<sheetView tabSelected="true"><selection pane="topLeft" activeCell="D8" activeCellId="0" sqref="D8"/></sheetView>)" + after },
             { "a range selected", before + R"(<sheetView><selection activeCell="B2" activeCellId="1" sqref="A1:C3 B2"/></sheetView>)" + after,
                 "AB120", before + R"(<sheetView><selection activeCell="AB120" activeCellId="0" sqref="AB120"/></sheetView>)" + after },
             { "no selection after a pane", before + R"(<sheetView><pane xSplit="1" state="frozen"/></sheetView>)" + after,
                 "C5", before + R"(<sheetView><pane xSplit="1" state="frozen"/><selection activeCell="C5" sqref="C5"/></sheetView>)" + after },
             { "an empty view", before + R"(<sheetView workbookViewId="0"/>)" + after,
                 "C5", before + R"(<sheetView workbookViewId="0"><selection activeCell="C5" sqref="C5"/></sheetView>)" + after },
             { "not a cell", before + R"(<sheetView><selection activeCell="A1" sqref="A1"/></sheetView>)" + after,
                 "Sheet1.A1", before + R"(<sheetView><selection activeCell="A1" sqref="A1"/></sheetView>)" + after },
             { "no address", before + R"(<sheetView/>)" + after, "", before + R"(<sheetView/>)" + after },
         }) {
        // Streaming c.what names the failing case, since all cases run in one test.
        EXPECT_EQ(LokCellCursorFile::withActiveCell(c.xml, c.address), c.expected) << c.what;
    }
}
