#include "vexo/LokKeys.h"

#include <map>

namespace vexo {

std::optional<LokKeys::Code> LokKeys::code(EditKey key, bool extendSelection)
{
    static const std::map<EditKey, Code> codes { { EditKey::Return, { 13, Return } }, { EditKey::Tab, { 9, Tab } },
        { EditKey::Backspace, { 8, Backspace } }, { EditKey::Delete, { 0, Delete } },
        { EditKey::Escape, { 27, Escape } }, { EditKey::Left, { 0, Left } }, { EditKey::Right, { 0, Right } },
        { EditKey::Up, { 0, Up } }, { EditKey::Down, { 0, Down } }, { EditKey::LineStart, { 0, Home } },
        { EditKey::LineEnd, { 0, End } }, { EditKey::PageUp, { 0, PageUp } }, { EditKey::PageDown, { 0, PageDown } },
        { EditKey::DocumentStart, { 0, Home | Control } }, { EditKey::DocumentEnd, { 0, End | Control } } };
    auto found = codes.find(key);
    if (found == codes.end())
        return std::nullopt;
    return Code { found->second.character, found->second.key | (extendSelection ? Shift : 0) };
}

std::vector<std::uint32_t> LokKeys::decodeUtf8(const std::string& text)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

}  // namespace vexo
