#pragma once

#include <optional>
#include <string>

namespace vexo {

class LokEngineDocument;

// Copying and pasting in a sheet. The office pastes plain text of several
// cells only through a text import it would ask about, so a block copied in
// a sheet is also kept in the office's own clipboard, whole (values, formats,
// text that looks like a number), and pasting that same text pastes the block
// from there. Other text goes in as text. Engine thread only.
class LokSheetClipboard {
public:
    explicit LokSheetClipboard(LokEngineDocument& document)
        : document_(document)
    {
    }

    // The selection's text was read for the desktop's clipboard.
    void copied(const std::string& text);
    void paste(const std::string& utf8);

private:
    LokEngineDocument& document_;
    std::optional<std::string> copied_;
};

}  // namespace vexo
