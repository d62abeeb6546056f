#pragma once

namespace vexo {

// Document types in the engine's numbering.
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
    DocTypeRtf = 9,
    DocTypeMetafile = 10,
    DocTypeOpenDocument = 11,
    DocTypeUnsupported = 12,
};

}  // namespace vexo
