/*
 * Records the text copied from a sheet while the office copies the same selection to its own
 * clipboard; paste compares incoming text with it, ignoring last line ends, and on a match pastes
 * from the office's clipboard, otherwise as plain UTF-8 text.
 */
#include "vexo/LokSheetClipboard.h"

#include "vexo/LokEngineDocument.h"

namespace vexo {

namespace {

// The desktop's clipboard may add or drop a last line end.
std::string withoutLastLineEnds(std::string text)
{
    // "a\tb\r\n" and "a\tb" then compare equal.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

void LokSheetClipboard::copied(const std::string& text)
{
    if (document_.type != LOK_DOCTYPE_SPREADSHEET)
        return;
    document_.doc->postUnoCommand(".uno:Copy", nullptr, false);
    copied_ = withoutLastLineEnds(text);
}

void LokSheetClipboard::paste(const std::string& utf8)
{
    // copied_ stays set, so pasting the same text again still pastes the block.
    if (document_.type == LOK_DOCTYPE_SPREADSHEET && copied_ && *copied_ == withoutLastLineEnds(utf8)) {
        document_.doc->postUnoCommand(".uno:Paste", nullptr, false);
        return;
    }
    document_.doc->paste("text/plain;charset=utf-8", utf8.data(), utf8.size());
}

}  // namespace vexo
