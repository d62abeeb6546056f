/*
 * Checks that EncodingDetector::detect reports the encoding, the byte order mark length and
 * whether it is sure, for marked, unmarked, wide, legacy and mixed input, and that TextCodec
 * converts strictly. Each table case runs under its own trace. Where a case gives text, the bytes
 * after the mark are decoded with the detected encoding and compared with the expected UTF-8, so a
 * case can pass on its text even when several encoding names would read it the same.
 */
#include "vexo/EncodingDetector.h"
#include "vexo/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo {
namespace {

// "Имя;Город;Сумма\nАнна;Москва;1.50\nБорис;Санкт-Петербург;2.25\n"
const std::string CyrillicUtf8 =
    "\xD0\x98\xD0\xBC\xD1\x8F;\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4;\xD0\xA1\xD1\x83\xD0\xBC\xD0\xBC\xD0\xB0\n"
    "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0;\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0;1.50\n"
    "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81;\xD0\xA1\xD0\xB0\xD0\xBD\xD0\xBA\xD1\x82-\xD0\x9F\xD0\xB5\xD1\x82\xD0\xB5"
    "\xD1\x80\xD0\xB1\xD1\x83\xD1\x80\xD0\xB3;2.25\n";
// The same text as CyrillicUtf8 in Windows-1251, one byte per letter; the strict conversion test
// expects encoding CyrillicUtf8 to give exactly these bytes.
const std::string CyrillicWindows1251 =
    "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4;\xD1\xF3\xEC\xEC\xE0\n\xC0\xED\xED\xE0;\xCC\xEE\xF1\xEA\xE2\xE0;1.50\n"
    "\xC1\xEE\xF0\xE8\xF1;\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1\xF3\xF0\xE3;2.25\n";

// Each ASCII byte of the text as a wider unit, in either byte order.
std::string widened(const std::string& ascii, int width, bool bigEndian)
{
    std::string out;
    for (char c : ascii) {
        // Each unit starts as width zero bytes and takes the character in its lowest byte. For 'x'
        // at width 4, little-endian puts it at index 0 ("x\0\0\0") and big-endian at index 3
        // ("\0\0\0x").
        std::string unit(width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        out += unit;
    }
    return out;
}

TEST(EncodingDetectorTest, FindsTheEncodingAndSaysWhenItIsOnlyAGuess)
{
    struct Case {
        std::string name;
        std::string bytes;
        // Left empty where the name is not checked, only the decoded text.
        std::string encoding;
        std::size_t markLength;
        bool confident;
        std::string text;  // the bytes after the mark, decoded; "" to skip
    };
    const std::string lines = "Name,Amount\nApples,1.50\nPears,0.50\n";
    const std::vector<Case> cases {
        { "empty", "", "UTF-8", 0, true, "" },
        { "ASCII", lines, "UTF-8", 0, true, lines },
        { "UTF-8", CyrillicUtf8, "UTF-8", 0, true, CyrillicUtf8 },
        { "UTF-8 with a NUL a program left", std::string("ab\0cd\nef\n", 9), "UTF-8", 0, true, "" },
        { "UTF-8 mark", "\xEF\xBB\xBFx\n", "UTF-8", 3, true, "x\n" },
        { "UTF-16LE mark", "\xFF\xFE" + widened("x\n", 2, false), "UTF-16LE", 2, true, "x\n" },
        { "UTF-16BE mark", "\xFE\xFF" + widened("x\n", 2, true), "UTF-16BE", 2, true, "x\n" },
        { "UTF-32LE mark", std::string("\xFF\xFE\0\0", 4) + widened("x\n", 4, false), "UTF-32LE", 4, true, "x\n" },
        { "UTF-32BE mark", std::string("\0\0\xFE\xFF", 4) + widened("x\n", 4, true), "UTF-32BE", 4, true, "x\n" },
        { "UTF-16LE without a mark", widened(lines, 2, false), "UTF-16LE", 0, true, lines },
        { "UTF-16BE without a mark", widened(lines, 2, true), "UTF-16BE", 0, true, lines },
        { "UTF-16LE Cyrillic without a mark", *TextCodec("UTF-16LE").encode(CyrillicUtf8), "UTF-16LE", 0, true,
            CyrillicUtf8 },
        { "UTF-16BE Cyrillic without a mark", *TextCodec("UTF-16BE").encode(CyrillicUtf8), "UTF-16BE", 0, true,
            CyrillicUtf8 },
        { "UTF-32LE without a mark", widened(lines, 4, false), "UTF-32LE", 0, true, lines },
        { "UTF-32BE without a mark", widened(lines, 4, true), "UTF-32BE", 0, true, lines },
        { "Windows-1251", CyrillicWindows1251, "WINDOWS-1251", 0, true, CyrillicUtf8 },
        // Western European letters read the same in several encodings: the text counts, not the name.
        { "Windows-1252", "Name;Ort\nZo\xEB;M\xFCnchen\nJos\xE9;M\xE1laga \x80 5\n", "", 0, true,
            "Name;Ort\nZo\xC3\xAB;M\xC3\xBCnchen\nJos\xC3\xA9;M\xC3\xA1laga \xE2\x82\xAC 5\n" },
        // Lines saved by different programs: which is right cannot be told.
        { "UTF-8 and Windows-1252 mixed", "caf\xC3\xA9 cr\xC3\xA8me\ncaf\xE9 cr\xE8me\n", "", 0, false, "" },
        { "zero bytes in no wide encoding", std::string("\x01\x02\0\xFF\xFE\0binary\x9A", 12), "", 0, false, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = EncodingDetector::detect(c.bytes);
        if (!c.encoding.empty()) {
            EXPECT_EQ(found.encoding, c.encoding);
        }
        EXPECT_EQ(found.byteOrderMarkLength, c.markLength);
        EXPECT_EQ(found.confident, c.confident);
        // Decoding skips c.markLength bytes, so a case's mark length must match the mark. For
        // "UTF-16LE mark", FF FE is skipped and the rest decodes to "x\n".
        if (!c.text.empty()) {
            EXPECT_EQ(TextCodec(found.encoding).decode(std::string_view(c.bytes).substr(c.markLength)), c.text);
        }
    }
}

// TextCodec refuses rather than substitutes. An encode of a character the target lacks gives a
// result that tests false, and so does a decode of a lone surrogate, an odd trailing byte or a
// byte that is not valid UTF-8.
TEST(EncodingDetectorTest, ConvertsStrictlyBothWays)
{
    TextCodec cyrillic("WINDOWS-1251");
    EXPECT_EQ(cyrillic.encode(CyrillicUtf8), CyrillicWindows1251);
    EXPECT_FALSE(cyrillic.encode("caf\xC3\xA9")) << "no e acute in Windows-1251";
    EXPECT_FALSE(TextCodec("UTF-16LE").decode(std::string("\x00\xD8", 2))) << "a lone surrogate";
    EXPECT_FALSE(TextCodec("UTF-16LE").decode(std::string("a\0b", 3))) << "half a unit";
    EXPECT_FALSE(TextCodec("UTF-8").decode("\xE9"));
    EXPECT_EQ(TextCodec("UTF-16BE").byteOrderMark(), "\xFE\xFF");
    // unit widens one character to the codec's unit size in its byte order: '\n' in UTF-32LE is
    // the newline byte followed by three zeros.
    EXPECT_EQ(TextCodec("UTF-32LE").unit('\n'), std::string("\n\0\0\0", 4));
    EXPECT_FALSE(TextCodec("no-such-encoding").isKnown());
}

}  // namespace
}  // namespace vexo
