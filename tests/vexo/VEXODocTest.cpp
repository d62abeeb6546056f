/*
 * Tests VEXODoc::docTypeFromFileExtension, which maps a file name or path to a DocType constant by
 * its extension.
 */
#include "vexo/VEXODoc.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexo {
namespace {

TEST(VEXODocTest, DocTypeFromFileExtensionCoversEveryFamily)
{
    // Each extension must map to its family's type; unknown or look-alike extensions, and names
    // with no extension, map to DocTypeUnsupported.
    const std::vector<std::pair<int, std::vector<std::string>>> families {
        { DocTypeXls, { "xls", "xlt" } },
        { DocTypeXlsx, { "xlsx", "xltx", "xlsm", "xltm" } },
        { DocTypePpt, { "ppt", "pot", "pps" } },
        { DocTypePptx, { "pptx", "pptm", "potx", "potm", "ppsx", "ppsm" } },
        { DocTypeDoc, { "doc", "dot" } },
        { DocTypeDocx, { "docx", "docm", "dotx", "dotm" } },
        { DocTypePdf, { "pdf" } },
        { DocTypeText, { "txt", "csv" } },
        { DocTypeImage, { "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff" } },
        { DocTypeMetafile, { "wmf", "emf" } },
        { DocTypeUnsupported, { "zip", "exe", "docxx", "" } },
    };
    for (auto& [type, extensions] : families) {
        for (auto& extension : extensions) {
            // An empty entry stands for a name with no dot.
            std::string name = extension.empty() ? "README" : "Report." + extension;
            EXPECT_EQ(VEXODoc::docTypeFromFileExtension(name), type) << name;
        }
    }
}

TEST(VEXODocTest, DocTypeFromFileExtensionReadsPathsAndAnyCase)
{
    // Only the file name's last dot counts, and case is ignored, so XLSX and PpTx match.
    EXPECT_EQ(VEXODoc::docTypeFromFileExtension("/home/me/Docs/Q1.Budget.XLSX"), DocTypeXlsx);
    // A dot in a folder name is not an extension.
    EXPECT_EQ(VEXODoc::docTypeFromFileExtension("/home/me/my.folder/notes"), DocTypeUnsupported);
    // A name that is only an extension is unsupported.
    EXPECT_EQ(VEXODoc::docTypeFromFileExtension(".docx"), DocTypeUnsupported);
    EXPECT_EQ(VEXODoc::docTypeFromFileExtension("Slides.PpTx"), DocTypePptx);
}

}  // namespace
}  // namespace vexo
