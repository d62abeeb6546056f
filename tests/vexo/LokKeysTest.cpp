#include "vexo/LokKeys.h"
#include "vexo/LokTyping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo::test {
namespace {

// Typed text reaches the office character by character as UTF-16 code units:
// a character beyond the first 65,536 as its two surrogates, and bytes that
// are no UTF-8 as the replacement character rather than as other characters.
TEST(LokKeysTest, TypedTextBecomesTheOfficesCodeUnits)
{
    struct Case {
        std::string utf8;
        std::u16string units;
    };
    const std::vector<Case> cases {
        { "Az", u"Az" },
        { "\xC3\xA9\xE5\xAD\x97", u"\u00E9\u5B57" },
        { "\xF0\x9F\xA6\x98", u"\U0001F998" },
        { "a\xF0\x9F\x98\x80" "b", u"a\U0001F600b" },
        { "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
        // A lone continuation byte, a cut-off sequence, an overlong form, a
        // surrogate written as UTF-8, and beyond the last character.
        { "\x80", u"\uFFFD" },
        { "x\xE5\xAD", u"x\uFFFD" },
        { "\xC0\xAF", u"\uFFFD" },
        { "\xED\xA0\x80", u"\uFFFD" },
        { "\xF4\x90\x80\x80", u"\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::u16string units;
        for (char32_t character : LokKeys::decodeUtf8(c.utf8))
            units += LokTyping::utf16(character);
        EXPECT_EQ(units, c.units);
    }
}

}  // namespace
}  // namespace vexo::test
