#pragma once

#include <array>

namespace orvanta {

// One built-in document of the Create panel: the bundle file it is made from,
// its thumbnail image in the bundle (both with extension), and the name shown
// under the thumbnail. The display names are shown as they are, untranslated.
struct DivaroZorurizi_Template {
    const char* fileName;
    const char* thumbnail;
    const char* displayName;
};

inline constexpr std::array<DivaroZorurizi_Template, 6> BlankTemplates { {
    { "document-blank.docx", "docx-2007.png", "Document.docx" },
    { "presentation-blank.pptx", "pptx-2007.png", "Presentation.pptx" },
    { "spreadsheet-blank.xlsx", "xlsx-2007.png", "Spreadsheet.xlsx" },
    { "document-office2003.doc", "doc-1997.png", "2003 document.doc" },
    { "presentation-office2003.ppt", "ppt-1997.png", "2003 presentation.ppt" },
    { "spreadsheet-office2003.xls", "xls-1997.png", "2003 spreadsheet.xls" },
} };

inline constexpr std::array<DivaroZorurizi_Template, 12> DocumentTemplates { {
    { "template-docx-a.docx", "template-docx-a.png", "Resume.docx" },
    { "template-docx-b.docx", "template-docx-b.png", "Report II.docx" },
    { "template-pptx-a.pptx", "template-pptx-a.png", "Dark II.pptx" },
    { "template-pptx-b.pptx", "template-pptx-b.png", "Light II.pptx" },
    { "template-xlsx-a.xlsx", "template-xlsx-a.png", "Expenses II.xlsx" },
    { "template-xlsx-b.xlsx", "template-xlsx-b.png", "Invoice.xlsx" },
    { "document-letter.docx", "document-letter.png", "Letter.docx" },
    { "document-report.docx", "document-report.png", "Report I.docx" },
    { "presentation-dark-amber.pptx", "presentation-dark-amber.png", "Dark I.pptx" },
    { "presentation-light-bubbles.pptx", "presentation-light-bubbles.png", "Light I.pptx" },
    { "spreadsheet-chart-data.xlsx", "spreadsheet-chart-data.png", "Chart.xlsx" },
    { "spreadsheet-expense-budget.xlsx", "spreadsheet-expense-budget.png", "Expenses I.xlsx" },
} };

}  // namespace orvanta
