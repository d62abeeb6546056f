#pragma once

namespace orvanta {

// The document engine's numbering of document types. Values 9, 11 and 12 are
// the engine's own and only ever come from it; 12 is what it gives an extension
// it does not open.
enum DocType : int {
    DocTypeXls = 0,
    DocTypeXlsx = 1,
    DocTypePpt = 2,
    DocTypePptx = 3,
    DocTypeDoc = 4,
    DocTypeDocx = 5,
    DocTypePdf = 6,
    DocTypeText = 7,
    DocTypeImage = 8,
    DocTypeMetafile = 10,
    DocTypeUnknown = 13,
};

// The file browser lists files of these types only.
constexpr int MaxListedDocType = 11;

}  // namespace orvanta
