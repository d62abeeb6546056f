#pragma once

#include <cstdint>
#include <string>

namespace vexo {

class LokEngineDocument;

// Keys and typing into the user's view of a document. Engine thread only, in
// tasks of the kind that posts input: the office takes each before the next
// task runs, so a key acts on the document as the keys before it left it.
class LokTyping {
public:
    explicit LokTyping(LokEngineDocument& document)
        : document_(document)
    {
    }

    void key(int charCode, int keyCode);
    // Types the text, a new line as Return and a tab as Tab. Characters go to
    // the office as UTF-16 code units, a character beyond the first 65,536
    // as its two surrogates, which the office joins again.
    void type(const std::u32string& text);

    // The UTF-16 code units of a character.
    static std::u16string utf16(char32_t character);

private:
    LokEngineDocument& document_;
};

}  // namespace vexo
