#include "vexo/PlainTextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo {
namespace {

// The office reads the text in one form and writes every paragraph ended,
// in UTF-8 with a byte order mark; the file keeps its own form.
TEST(PlainTextFileTest, WritesTheOfficesTextInTheFilesOwnForm)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string name;
        std::string bytes;
        std::string officeText;
        std::string exported;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "ASCII, LF", "alpha\nbeta\n", bom + "alpha\nbeta\n", bom + "alpha\nbeta!\n", "alpha\nbeta!\n" },
        { "UTF-8, CRLF, no final line end", "\xCE\xB1\r\nlast", bom + "\xCE\xB1\nlast", bom + "\xCE\xB1\r\nlast\r\n",
            "\xCE\xB1\r\nlast" },
        { "UTF-8 with BOM", bom + "x\r\n", bom + "x\n", "x\ny\n", bom + "x\r\ny\r\n" },
        { "Windows-1252, CR", "caf\xE9\r\x80\r", bom + "caf\xC3\xA9\n\xE2\x82\xAC\n", bom + "caf\xC3\xA9\n\xE2\x82\xAC 2\n",
            "caf\xE9\r\x80 2\r" },
        { "Windows-1252 that cannot hold the new text", "caf\xE9\n", bom + "caf\xC3\xA9\n", bom + "\xE5\x8C\x97\n",
            "(cannot hold)" },
        { "empty", "", bom, bom + "\n", "" },
        { "UTF-16, big endian", std::string("\xFE\xFF\0a\0\r\0\n", 8), bom + "a\n", bom + "ab\n",
            std::string("\xFE\xFF\0a\0b\0\r\0\n", 10) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = PlainTextFile::read(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->officeText(), c.officeText);
        EXPECT_EQ(file->fromOfficeText(c.exported).value_or("(cannot hold)"), c.expected);
        // Unchanged text comes back byte for byte.
        auto unchanged = file->officeText() + (file->endsWithLineEnd() || c.bytes.empty() ? "" : "\n");
        EXPECT_EQ(file->fromOfficeText(unchanged), c.bytes);
    }
    auto wide = PlainTextFile::read(std::string("\0\0\xFE\xFF\0\0\0a", 8));
    ASSERT_TRUE(wide) << "UTF-32 with its mark opens";
    EXPECT_EQ(wide->officeText(), bom + "a");
}

// A file with mixed line ends, edited: lines the user left alone keep their
// own ends, an edited line keeps the end of the line it replaces, a new line
// takes the end the file uses most (here "\r\n", though the first line ends
// in "\n"), and the last line keeps having or lacking an end.
TEST(PlainTextFileTest, LinesKeepTheirOwnEndsWhenOthersAreEdited)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::string exported;  // the office's lines, each ended by "\n"
        std::string expected;
    };
    const std::string mixed = "one\ntwo\r\nthree\r\nfour\rfive";
    const std::vector<Case> cases {
        { "unchanged", mixed, "one\ntwo\nthree\nfour\nfive\n", mixed },
        { "a line edited", mixed, "one\nTWO!\nthree\nfour\nfive\n", "one\nTWO!\r\nthree\r\nfour\rfive" },
        { "two lines edited apart", mixed, "ONE\ntwo\nthree\nFOUR\nfive\n", "ONE\ntwo\r\nthree\r\nFOUR\rfive" },
        { "a line inserted", mixed, "one\nnew\ntwo\nthree\nfour\nfive\n", "one\nnew\r\ntwo\r\nthree\r\nfour\rfive" },
        { "a line inserted first", mixed, "zero\none\ntwo\nthree\nfour\nfive\n",
            "zero\r\none\ntwo\r\nthree\r\nfour\rfive" },
        { "a line deleted", mixed, "one\ntwo\nfour\nfive\n", "one\ntwo\r\nfour\rfive" },
        { "a line split in two", mixed, "one\ntw\no\nthree\nfour\nfive\n", "one\ntw\r\no\r\nthree\r\nfour\rfive" },
        { "a line added after the last", mixed, "one\ntwo\nthree\nfour\nfive\nsix\n",
            "one\ntwo\r\nthree\r\nfour\rfive\r\nsix" },
        { "the last line deleted", mixed, "one\ntwo\nthree\nfour\n", "one\ntwo\r\nthree\r\nfour" },
        { "a line moved", mixed, "two\nthree\none\nfour\nfive\n", "two\r\nthree\r\none\r\nfour\rfive" },
        { "all replaced", mixed, "other\n", "other" },
        { "ended file, a line added", "a\r\nb\nc\r\n", "a\nb\nc\nd\n", "a\r\nb\nc\r\nd\r\n" },
        { "ended file, last line deleted", "a\r\nb\nc\r\n", "a\nb\n", "a\r\nb\n" },
        { "lone CRs win", "a\nb\rc\rd", "a\nb\nc\nd\ne\n", "a\nb\rc\rd\re" },
        { "empty lines", "\n\r\n\r\n\r\n", "\n\nx\n\n\n", "\n\r\nx\r\n\r\n\r\n" },
        { "a line emptied after a lone CR", "a\rx\n", "a\n\n", "a\r\r\n" },
        { "empty file, two lines typed", "", "hi\nthere\n", "hi\nthere" },
        { "one line without an end, a line added", "only", "only\nmore\n", "only\nmore" },
        { "Windows-1252", "caf\xE9\rx\r\n\xE9t\xE9\r\n", "caf\xC3\xA9\nx\nnew\n\xC3\xA9t\xC3\xA9\n",
            "caf\xE9\rx\r\nnew\r\n\xE9t\xE9\r\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = PlainTextFile::read(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->fromOfficeText("\xEF\xBB\xBF" + c.exported), c.expected);
    }
}

// Far more changed lines than are worth comparing: every line is still
// written, and each line takes the end of the line that stood in its place.
TEST(PlainTextFileTest, AWholesaleChangeKeepsTheFilesPatternOfLineEnds)
{
    std::string bytes, exported, expected;
    for (int line = 0; line < 5000; ++line) {
        std::string end = line % 3 == 0 ? "\r\n" : "\n";
        bytes += "line " + std::to_string(line) + end;
        exported += "line " + std::to_string(4999 - line) + "\n";
        expected += "line " + std::to_string(4999 - line) + end;
    }
    auto file = PlainTextFile::read(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fromOfficeText(exported), expected);
}

// One fixture per trait the office does not keep: each is opened, the office's
// view of it simulated (long lines split into several, control characters as
// their pictures), one other line edited, and every untouched line must come
// back byte for byte.
TEST(PlainTextFileTest, UntouchedLinesComeBackAsReadWhateverTheOfficeDidToThem)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string longLine(25000, 'x');
    // "Привет" and "мир" in Windows-1251 and in UTF-8.
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2", mir1251 = "\xEC\xE8\xF0";
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", mir = "\xD0\xBC\xD0\xB8\xD1\x80";
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii)
            out += std::string { c, '\0' };
        return out;
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::string baseline;  // what the office wrote right after opening
        std::string exported;  // what it writes after the edit
        std::string expected;
    };
    const std::vector<Case> cases {
        { "a long line the office split", "top\n" + longLine + "\r\nend\n",
            "top\n" + longLine.substr(0, 10000) + "\n" + longLine.substr(10000, 10000) + "\n" + longLine.substr(20000) + "\nend\n",
            "top!\n" + longLine.substr(0, 10000) + "\n" + longLine.substr(10000, 10000) + "\n" + longLine.substr(20000) + "\nend\n",
            "top!\n" + longLine + "\r\nend\n" },
        { "NUL and control characters", std::string("a\0b\x01\x7F\nz\n", 8), "a\xE2\x90\x80" "b\xE2\x90\x81\xE2\x90\xA1\nz\n",
            "a\xE2\x90\x80" "b\xE2\x90\x81\xE2\x90\xA1\nz!\n", std::string("a\0b\x01\x7F\nz!\n", 9) },
        { "an edited line with a control character keeps it", std::string("a\0b\nz\n", 6), "a\xE2\x90\x80" "b\nz\n",
            "a\xE2\x90\x80" "b!\nz\n", std::string("a\0b!\nz\n", 7) },
        { "a form feed", "page one\n\fpage two\nlast\n", "page one\n\xE2\x90\x8Cpage two\nlast\n",
            "page one\n\xE2\x90\x8Cpage two\nlast!\n", "page one\n\fpage two\nlast!\n" },
        { "Windows-1251", privet1251 + "\r\n" + mir1251 + "\r\n", privet + "\n" + mir + "\n", privet + "\n" + mir + "!\n",
            privet1251 + "\r\n" + mir1251 + "!\r\n" },
        { "UTF-16 without a byte order mark", utf16("one\r\ntwo\r\n"), "one\ntwo\n", "one\ntwo!\n",
            utf16("one\r\ntwo!\r\n") },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = PlainTextFile::read(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->isEncodingCertain());
        // The office gets no control character to mangle.
        for (char control : { '\0', '\x01', '\f', '\x7F' })
            EXPECT_EQ(file->officeText().find(control), std::string::npos);
        file->setOfficeBaseline(bom + c.baseline);
        EXPECT_EQ(file->fromOfficeText(bom + c.baseline), c.bytes) << "unchanged";
        EXPECT_EQ(file->fromOfficeText(bom + c.exported), c.expected);
    }
}

// What the file's encoding cannot hold is not written into it; a copy in
// UTF-8 holds it, and lines saved in different encodings are not told apart.
TEST(PlainTextFileTest, TextTheEncodingCannotHoldIsNotSilentlyReencoded)
{
    auto file = PlainTextFile::read("caf\xE9\r\nna\xEFve\r\n");
    ASSERT_TRUE(file);
    const std::string exported = "caf\xC3\xA9\nna\xC3\xAFve \xE5\x8C\x97\n";
    EXPECT_FALSE(file->fromOfficeText(exported));
    EXPECT_EQ(file->fromOfficeTextInUtf8(exported), "caf\xC3\xA9\r\nna\xC3\xAFve \xE5\x8C\x97\r\n");

    auto mixed = PlainTextFile::read("caf\xC3\xA9 au lait\ncaf\xE9 noir\n");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->isEncodingCertain());
}

TEST(PlainTextFileTest, OnlyValidUtf8IsUtf8)
{
    for (std::string valid : { "", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80" })
        EXPECT_TRUE(TextCodec::isValidUtf8(valid)) << valid;
    for (std::string invalid : { "\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82",
             "\x80" })
        EXPECT_FALSE(TextCodec::isValidUtf8(invalid)) << invalid;
}

}  // namespace
}  // namespace vexo
