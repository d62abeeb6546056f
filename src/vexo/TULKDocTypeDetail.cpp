/*
 * Maps each document type to an icon resource name and a colour. Both lookups go through one
 * private grouping of types into families, so a type's icon and colour always come from the same
 * family. Types the grouping does not name fall into Other.
 */
#include "vexo/TULKDocTypeDetail.h"

#include "vexo/VEXODoc.h"

namespace vexo {

namespace {

enum class Family { Word, Sheet, Slides, Pdf, Text, Image, Other };

// Gathers the type codes that share an icon and colour, so docTypeIcon and docTypeColor need only
// one case per family and cannot disagree about a type.
Family familyOf(int docType)
{
    switch (docType) {
    case DocTypeXls:
    case DocTypeXlsx:
        return Family::Sheet;
    case DocTypePpt:
    case DocTypePptx:
        return Family::Slides;
    case DocTypeDoc:
    case DocTypeDocx:
    case DocTypeRtf:
    case DocTypeOpenDocument:
        return Family::Word;
    case DocTypePdf:
        return Family::Pdf;
    case DocTypeText:
        return Family::Text;
    case DocTypeImage:
    case DocTypeMetafile:
        return Family::Image;
    default:
        return Family::Other;
    }
}

}  // namespace

std::string TULKDocTypeDetail::docTypeIcon(int docType)
{
    switch (familyOf(docType)) {
    case Family::Word: return "doctype-word";
    case Family::Sheet: return "doctype-sheet";
    case Family::Slides: return "doctype-slides";
    case Family::Pdf: return "doctype-pdf";
    case Family::Text: return "doctype-text";
    case Family::Image: return "doctype-image";
    // Other breaks out so that the return after the switch serves it and also any value outside
    // the listed enumerators.
    case Family::Other: break;
    }
    return "doctype-other";
}

ui::Color TULKDocTypeDetail::docTypeColor(int docType)
{
    switch (familyOf(docType)) {
    case Family::Word: return ui::Color::rgba(0.16, 0.34, 0.65);
    case Family::Sheet: return ui::Color::rgba(0.13, 0.52, 0.27);
    case Family::Slides: return ui::Color::rgba(0.80, 0.30, 0.14);
    case Family::Pdf: return ui::Color::rgba(0.76, 0.11, 0.11);
    case Family::Text: return ui::Color::rgba(0.35, 0.38, 0.42);
    case Family::Image: return ui::Color::rgba(0.49, 0.29, 0.62);
    case Family::Other: break;
    }
    // The colour for Other and for any type familyOf does not name.
    return ui::Color::rgba(0.45, 0.45, 0.45);
}

}  // namespace vexo
