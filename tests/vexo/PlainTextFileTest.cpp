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
            bom + "\xE5\x8C\x97\n" },
        { "empty", "", bom, bom + "\n", "" },
        { "UTF-16, big endian", std::string("\xFE\xFF\0a\0\r\0\n", 8), bom + "a\n", bom + "ab\n",
            std::string("\xFE\xFF\0a\0b\0\r\0\n", 10) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = PlainTextFile::read(c.bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->officeText(), c.officeText);
        EXPECT_EQ(file->fromOfficeText(c.exported), c.expected);
        // Unchanged text comes back byte for byte.
        auto unchanged = file->officeText() + (file->endsWithLineEnd() || c.bytes.empty() ? "" : "\n");
        EXPECT_EQ(file->fromOfficeText(unchanged), c.bytes);
    }
    EXPECT_FALSE(PlainTextFile::read(std::string("\0\0\xFE\xFF\0\0\0a", 8))) << "UTF-32 is left to the office";
}

TEST(PlainTextFileTest, EveryWindows1252ByteRoundTripsAndOnlyValidUtf8IsUtf8)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    auto decoded = TextCodec::decode(all);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->encoding, TextCodec::Encoding::Windows1252);
    EXPECT_EQ(TextCodec::encode(decoded->utf8, decoded->encoding, false), all);

    for (std::string valid : { "", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80" })
        EXPECT_TRUE(TextCodec::isValidUtf8(valid)) << valid;
    for (std::string invalid : { "\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82",
             "\x80" })
        EXPECT_FALSE(TextCodec::isValidUtf8(invalid)) << invalid;
}

}  // namespace
}  // namespace vexo
