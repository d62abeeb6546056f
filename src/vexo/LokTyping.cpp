#include "vexo/LokTyping.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokEngine.h"
#include "vexo/LokKeys.h"

namespace vexo {

void LokTyping::key(int charCode, int keyCode)
{
    document_.slides.toUserView();
    document_.doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, charCode, keyCode);
    document_.doc->postKeyEvent(LOK_KEYEVENT_KEYUP, charCode, keyCode);
    // A cell ended with Return or Tab in a workbook of several sheets leaves
    // the formulas that use it drawn with their old results (a plain
    // recalculation leaves them so too) until the user's view goes to another
    // sheet and back, which the program no longer does since that also ends
    // a cell being typed. Once the office has taken the key, it recalculates
    // the whole workbook, which redraws the new results.
    int plainKey = keyCode & ~LokKeys::Shift;
    if (document_.type == LOK_DOCTYPE_SPREADSHEET && (plainKey == LokKeys::Return || plainKey == LokKeys::Tab)
        && document_.sheets.probeView() >= 0 && document_.engine) {
        auto& document = document_;
        document_.engine->then(
            [&document] {
                if (document.doc)
                    document.doc->postUnoCommand(".uno:CalculateHard", nullptr, false);
            },
            LokEngine::Kind::Input);
    }
}

void LokTyping::type(const std::u32string& text)
{
    for (auto character : text) {
        if (character == U'\n') {
            key(13, LokKeys::Return);
        } else if (character == U'\t') {
            key(9, LokKeys::Tab);
        } else {
            for (auto unit : utf16(character))
                key(unit, 0);
        }
    }
}

std::u16string LokTyping::utf16(char32_t character)
{
    if (character < 0x10000)
        return std::u16string(1, static_cast<char16_t>(character));
    character -= 0x10000;
    return { static_cast<char16_t>(0xD800 + (character >> 10)), static_cast<char16_t>(0xDC00 + (character & 0x3FF)) };
}

}  // namespace vexo
