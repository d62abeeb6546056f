#pragma once

#ifndef LOK_USE_UNSTABLE_API
#define LOK_USE_UNSTABLE_API
#endif
#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include <string>

namespace vexo {

// What every unit of the office backend needs of the kit's C interface: the
// strings it hands back, the file URLs it takes, and its units.
class LokKit {
public:
    static constexpr double TwipsPerPoint = 20.0;
    // A slide never shows more than this.
    static constexpr long MaxPartTwips = 20 * 16838;
    // A sheet is drawn in tiles of what shows, so it may be as large as the
    // office's sheets go (1,048,576 rows of the default height, 16,384
    // columns of the default width).
    static constexpr long MaxSheetTwips = 1048576L * 255;

    // Copies a string the office handed over and frees it.
    static std::string takeString(char* text);
    static std::string fileUrl(const std::string& path);
    static std::string lowerExtension(const std::string& path);
    // A file's bytes; empty when it cannot be read.
    static std::string readBytes(const std::string& path);
};

}  // namespace vexo
