/*
 * Maps the editor's keys to the office's key events and decodes UTF-8 text into code points,
 * turning every malformed sequence into U+FFFD.
 */
#include "vexo/LokKeys.h"

#include <map>

namespace vexo {

std::optional<LokKeys::Code> LokKeys::code(EditKey key, bool extendSelection)
{
    // Keys with character 0 send only a key code; Return, Tab, Backspace and Escape also send
    // their control character, and document start and end are Home and End with Control.
    static const std::map<EditKey, Code> codes { { EditKey::Return, { 13, Return } }, { EditKey::Tab, { 9, Tab } },
        { EditKey::Backspace, { 8, Backspace } }, { EditKey::Delete, { 0, Delete } },
        { EditKey::Escape, { 27, Escape } }, { EditKey::Left, { 0, Left } }, { EditKey::Right, { 0, Right } },
        { EditKey::Up, { 0, Up } }, { EditKey::Down, { 0, Down } }, { EditKey::LineStart, { 0, Home } },
        { EditKey::LineEnd, { 0, End } }, { EditKey::PageUp, { 0, PageUp } }, { EditKey::PageDown, { 0, PageDown } },
        { EditKey::DocumentStart, { 0, Home | Control } }, { EditKey::DocumentEnd, { 0, End | Control } } };
    auto found = codes.find(key);
    if (found == codes.end())
        return std::nullopt;
    // Extending the selection adds Shift: Left becomes 1026 | 4096 = 5122.
    return Code { found->second.character, found->second.key | (extendSelection ? Shift : 0) };
}

std::u32string LokKeys::decodeUtf8(const std::string& text)
{
    constexpr char32_t Replacement = 0xFFFD;
    std::u32string characters;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = text[i];
        // The lead byte's top bits give the length (110xxxxx 2, 1110xxxx 3, 11110xxx 4); a stray
        // continuation byte or any other lead gives 0.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0) {
            characters.push_back(Replacement);
            ++i;
            continue;
        }
        // 0x7F >> length keeps the lead's payload bits: 0x1F, five bits, for a two-byte lead.
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        int taken = 1;
        // Stops early at the end of the text or at a byte that is not a continuation; that byte is
        // then read afresh as a lead.
        for (; taken < length && i + taken < text.size(); ++taken) {
            unsigned char next = text[i + taken];
            if ((next & 0xC0) != 0x80)
                break;
            character = (character << 6) | (next & 0x3F);
        }
        static constexpr char32_t Least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Rejects cut-short, overlong (C0 80 yields 0, below 0x80), out-of-range and surrogate
        // sequences.
        bool valid = taken == length && character >= Least[length] && character <= 0x10FFFF
            && (character < 0xD800 || character > 0xDFFF);
        characters.push_back(valid ? character : Replacement);
        i += taken;
    }
    return characters;
}

}  // namespace vexo
