#include "vexo/CsvFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo {
namespace {

using Cells = CsvFile::Cells;

Cells valuesOf(const CsvFile& file)
{
    Cells cells;
    for (auto& row : file.rows()) {
        auto& values = cells.emplace_back();
        for (auto& field : row.fields)
            values.push_back(field.value);
    }
    return cells;
}

CsvFile read(const std::string& bytes)
{
    auto file = CsvFile::read(bytes);
    EXPECT_TRUE(file) << bytes;
    return file.value_or(*CsvFile::read(""));
}

TEST(CsvFileTest, ReadsEncodingLineEndDelimiterAndFields)
{
    struct Case {
        std::string name;
        std::string bytes;
        char delimiter;
        std::string encoding;
        bool byteOrderMark;
        std::string lineEnd;
        bool finalLineEnd;
        Cells values;
    };
    const std::vector<Case> cases {
        { "UTF-8, CRLF", "Name,City\r\nZo\xC3\xAB,\xE5\x8C\x97\xE4\xBA\xAC\r\n", ',', "UTF-8", false, "\r\n", true,
            { { "Name", "City" }, { "Zo\xC3\xAB", "\xE5\x8C\x97\xE4\xBA\xAC" } } },
        { "UTF-8 with BOM, semicolons", "\xEF\xBB\xBFName;Note\n\xCE\xB1,\xCE\xB2;x\n", ';', "UTF-8", true, "\n", true,
            { { "Name", "Note" }, { "\xCE\xB1,\xCE\xB2", "x" } } },
        { "Windows-1252, no final line end", "caf\xE9,\x80 5\nna\xEFve,\x93q\x94", ',', "WINDOWS-1252", false, "\n", false,
            { { "caf\xC3\xA9", "\xE2\x82\xAC 5" }, { "na\xC3\xAFve", "\xE2\x80\x9Cq\xE2\x80\x9D" } } },
        { "quoted commas, line breaks and doubled quotes",
            "a,b,c\r\n\"x,y\",\"say \"\"hi\"\"\",\"one\r\ntwo\"\r\n", ',', "UTF-8", false, "\r\n", true,
            { { "a", "b", "c" }, { "x,y", "say \"hi\"", "one\r\ntwo" } } },
        { "tabs, empty fields and an empty line", "a\tb\t\n\nc\t\td\n", '\t', "UTF-8", false, "\n", true,
            { { "a", "b", "" }, { "" }, { "c", "", "d" } } },
        { "one field per line", "alpha\rbeta\r", ',', "UTF-8", false, "\r", true, { { "alpha" }, { "beta" } } },
        { "empty file", "", ',', "UTF-8", false, "\n", true, {} },
        { "UTF-16, little endian", std::string("\xFF\xFE" "a\0;\0\xAC\x20\n\0", 10), ';', "UTF-16LE", true,
            "\n", true, { { "a", "\xE2\x82\xAC" } } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = read(c.bytes);
        EXPECT_EQ(file.delimiter(), c.delimiter);
        EXPECT_EQ(file.encoding(), c.encoding);
        EXPECT_EQ(file.hasByteOrderMark(), c.byteOrderMark);
        EXPECT_EQ(file.lineEnd(), c.lineEnd);
        EXPECT_EQ(file.endsWithLineEnd(), c.finalLineEnd);
        EXPECT_EQ(valuesOf(file), c.values);
    }
    EXPECT_EQ(valuesOf(read(std::string("\xFF\xFE\0\0" "a\0\0\0", 8))), (Cells { { "a" } })) << "UTF-32 with its mark";
    EXPECT_FALSE(CsvFile::read(std::string("\xFE\xFF\xDC\x00", 4))) << "broken UTF-16 is told, not guessed";
}

TEST(CsvFileTest, UnchangedValuesWriteBackTheSameBytes)
{
    for (std::string bytes : {
             std::string("id,code,phone,big,hex,price,sci,plain\r\n"
                         "1,00123,+4930123456,12345678901234567890,0x1A,1.50,1e3,-3.25\r\n"),
             std::string("\xEF\xBB\xBF\"quoted\",\"all\"\n\" padded \",\"x\"\"y\"\n"),
             std::string("na\xEFve;\x80;\x81\x8D\x8F\x90\x9D\r\nlast;;"),
             std::string("ragged,row\nshort\n\n,\n"),
             std::string("\"unterminated,\nquote"),
             std::string("\xFE\xFF\0a\0,\xD8\x3D\xDE\x00\0\r\0\n", 14),
         }) {
        SCOPED_TRACE(bytes);
        auto file = read(bytes);
        auto values = valuesOf(file);
        EXPECT_EQ(file.write(values, values), bytes);
    }
}

// The office pads rows to the widest, quotes as it likes and shows numbers its
// own way; only the values it changed are written from it.
TEST(CsvFileTest, EditedValuesAloneAreWrittenFromTheOffice)
{
    struct Case {
        std::string name;
        std::string bytes;
        Cells before;
        Cells after;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "one cell of a UTF-8 file with BOM and CRLF",
            "\xEF\xBB\xBFName,Code,Note\r\n\xE5\x8C\x97,007,\"a, b\"\r\nZo\xC3\xAB,+49,1.50\r\n",
            { { "Name", "Code", "Note" }, { "\xE5\x8C\x97", "007", "a, b" }, { "Zo\xC3\xAB", "+49", "1.5" } },
            { { "Name", "Code", "Note" }, { "\xE5\x8C\x97", "007", "a, b" }, { "Zo\xC3\xAB", "+49", "\xF0\x9F\x98\x80 \"ok\"" } },
            "\xEF\xBB\xBFName,Code,Note\r\n\xE5\x8C\x97,007,\"a, b\"\r\nZo\xC3\xAB,+49,\"\xF0\x9F\x98\x80 \"\"ok\"\"\"\r\n" },
        { "Windows-1252 stays so",
            "caf\xE9;1e3\n\x80;x\n",
            { { "caf\xC3\xA9", "1000", "" }, { "\xE2\x82\xAC", "x", "" } },
            { { "caf\xC3\xA9", "1000", "" }, { "\xE2\x82\xAC", "\xC3\xBC;\xE2\x82\xAC", "" } },
            "caf\xE9;1e3\n\x80;\"\xFC;\x80\"\n" },
        { "Windows-1252 that cannot hold the new text is not silently re-encoded",
            "caf\xE9,1\n",
            { { "caf\xC3\xA9", "1" } },
            { { "caf\xC3\xA9", "\xE5\x8C\x97" } },
            "(cannot hold)" },
        { "UTF-16 stays so", std::string("\xFF\xFE" "a\0,\0b\0", 8), { { "a", "b" } }, { { "a", "\xC3\xA9" } },
            std::string("\xFF\xFE" "a\0,\0\xE9\0", 8) },
        { "a quoted field stays quoted", "\"a\",\"b\"\n", { { "a", "b" } }, { { "a", "c" } }, "\"a\",\"c\"\n" },
        { "new column and new row, no final line end", "a,b\nc,d",
            { { "a", "b" }, { "c", "d" } }, { { "a", "b", "x" }, { "c", "d", "" }, { "e", "", "" } }, "a,b,x\nc,d\ne" },
        { "emptied last rows go, emptied middle rows stay", "h\n1\n2\n3\n",
            { { "h" }, { "1" }, { "2" }, { "3" } }, { { "h" }, { "" }, { "2" } }, "h\n\n2\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes).write(c.before, c.after).value_or("(cannot hold)"), c.expected);
    }
}

// One fixture per trait: one cell edited, every other row comes back byte for
// byte with its own line end, in the file's own encoding.
TEST(CsvFileTest, OneEditedCellLeavesEveryOtherRowAsRead)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::size_t row, column;
        std::string value;
        std::string expected;
    };
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii)
            out += std::string { c, '\0' };
        return out;
    };
    const std::vector<Case> cases {
        { "mixed line ends, per row", "a,1\r\nb,2\nc,3\rd,4", 1, 1, "X", "a,1\r\nb,X\nc,3\rd,4" },
        { "mixed line ends, the CRLF row edited", "a,1\r\nb,2\nc,3\n", 0, 0, "A", "A,1\r\nb,2\nc,3\n" },
        { "NUL and control characters in other rows", std::string("k,\0\x01\f\nx,y\n", 11), 1, 1, "z",
            std::string("k,\0\x01\f\nx,z\n", 11) },
        { "a quoted empty cell untouched", "\"a\",\"\"\n\"b\",\"\"\n", 1, 0, "c", "\"a\",\"\"\n\"c\",\"\"\n" },
        { "a quoted cell emptied", "\"a\",\"b\"\n", 0, 1, "", "\"a\",\n" },
        { "a quoted line break in another row", "\"one\r\ntwo\",1\nx,2\n", 1, 1, "3", "\"one\r\ntwo\",1\nx,3\n" },
        { "Windows-1251", "\xC8\xEC\xFF;\xD1\xF3\xEC\xEC\xE0\r\n\xC0\xED\xED\xE0;1.50\r\n", 1, 0,
            "\xD0\x90\xD0\xBD\xD1\x8F", "\xC8\xEC\xFF;\xD1\xF3\xEC\xEC\xE0\r\n\xC0\xED\xFF;1.50\r\n" },
        { "UTF-16 without a byte order mark", utf16("a,1\r\nb,2\r\n"), 1, 1, "3", utf16("a,1\r\nb,3\r\n") },
        { "U+FFFE in another row", "\xEF\xBF\xBE,1\nx,2\n", 1, 1, "3", "\xEF\xBF\xBE,1\nx,3\n" },
        { "a header with as many semicolons as commas", "Name;Price,EUR\nApples;1,50\nPears;0,50\n", 2, 0, "Plums",
            "Name;Price,EUR\nApples;1,50\nPlums;0,50\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = read(c.bytes);
        EXPECT_TRUE(file.isEncodingCertain());
        auto before = valuesOf(file);
        auto after = before;
        after[c.row][c.column] = c.value;
        EXPECT_EQ(file.write(before, after).value_or("(cannot hold)"), c.expected);
    }
}

TEST(CsvFileTest, TextTheEncodingCannotHoldGoesOnlyIntoAUtf8Copy)
{
    auto file = read("caf\xE9,1\r\n");
    Cells before { { "caf\xC3\xA9", "1" } }, after { { "caf\xC3\xA9", "\xE5\x8C\x97" } };
    EXPECT_FALSE(file.write(before, after));
    EXPECT_EQ(file.writeInUtf8(before, after), "\xEF\xBB\xBF" "caf\xC3\xA9,\xE5\x8C\x97\r\n");
}

TEST(CsvFileTest, ReadsTheOfficesOutput)
{
    EXPECT_EQ(CsvFile::cells("\xEF\xBB\xBF" "a;b,\"1\",\"x\ny\"\n,,\n"),
        (Cells { { "a;b", "1", "x\ny" }, { "", "", "" } }));
}

TEST(CsvFileTest, NumbersAreNumbersAndCodesStayText)
{
    for (std::string number : { "0", "7", "42", "-3", "-3.25", "0.5", "0.001", "123456789012345", "1234567.1", "1.50",
             "0.50", "0.0", "1e3", "1E3", "2.5E-4", "-1e+10" })
        EXPECT_TRUE(CsvFile::isNumber(number)) << number;
    for (std::string text : { "", "-", "-0", "-0.0", "00123", "007.5", "+4930123456", "12345678901234567890",
             "1234567890123456", "0x1A", "1.", ".5", "1e", "1e1234", " 1", "1 ", "1,5", "12:30", "2024-01-02", "5%",
             "$5", "NaN", "inf" })
        EXPECT_FALSE(CsvFile::isNumber(text)) << text;
}

TEST(CsvFileTest, FlatSpreadsheetKeepsTextAsTextAndSpacesAndLines)
{
    auto sheet = read("n,t\n42,00123\n\"  two  spaces\",\"<a&b>\nnext\"\n1.50,1e3\n\xEF\xBF\xBE,x\n").flatSpreadsheet();
    EXPECT_NE(sheet.find("office:value-type=\"float\" office:value=\"42\"><text:p>42</text:p>"), std::string::npos);
    // Numbers are shown as written: two decimals, an exponent.
    EXPECT_NE(sheet.find("<number:number number:decimal-places=\"2\" number:min-decimal-places=\"2\""), std::string::npos);
    EXPECT_NE(sheet.find("<number:scientific-number number:decimal-places=\"0\""), std::string::npos);
    EXPECT_NE(sheet.find("office:value-type=\"float\" office:value=\"1e3\""), std::string::npos);
    // U+FFFE has no place in XML: the office would refuse the whole sheet.
    EXPECT_EQ(sheet.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_NE(sheet.find("<text:p>\xEF\xBF\xBD</text:p>"), std::string::npos);
    EXPECT_NE(sheet.find("office:value-type=\"string\"><text:p>00123</text:p>"), std::string::npos);
    EXPECT_NE(sheet.find("<text:p><text:s text:c=\"2\"/>two <text:s/>spaces</text:p>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<text:p>&lt;a&amp;b&gt;</text:p><text:p>next</text:p>"), std::string::npos);
}

}  // namespace
}  // namespace vexo
