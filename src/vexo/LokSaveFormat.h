#pragma once

#include <string>

namespace vexo {

// Saving in the kind of file the target's extension names. The office writes
// templates and slide shows of the OOXML formats as the ordinary document of
// their family, so the package is marked afterwards as what its name says:
// its main part's content type is what tells Word, Excel or PowerPoint a
// template (.dotx, .xltx, .potx), a macro-enabled file (.docm, .xlsm, .dotm,
// .xltm) or a slide show (.ppsx, .ppsm) from a plain document.
class LokSaveFormat {
public:
    // Marks the package at path as the kind its extension names; true when it
    // is so (also when the extension names no such kind).
    static bool markKind(const std::string& path, const std::string& extension);

    // Whether the file begins as an RTF document does, whatever its extension
    // says (a .doc saved by many programs).
    static bool holdsRtf(const std::string& path);
};

}  // namespace vexo
