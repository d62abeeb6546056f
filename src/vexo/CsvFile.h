#pragma once

#include "vexo/TextCodec.h"

#include <optional>
#include <string>
#include <vector>

namespace vexo {

// A comma-separated file as it was read: its encoding, byte order mark, line
// end, delimiter, and every field both as the value it holds and as it was
// written. The office only edits the values; writing puts back each field the
// user did not change exactly as it was read.
class CsvFile {
public:
    struct Field {
        std::string value;  // UTF-8, quotes taken off
        std::string raw;    // UTF-8, as written between the delimiters
        bool quoted = false;
    };
    using Row = std::vector<Field>;
    using Cells = std::vector<std::vector<std::string>>;

    // Nothing for a file in an encoding that is left to the office.
    static std::optional<CsvFile> read(const std::string& bytes);
    // The values of a file the office wrote (UTF-8, comma-separated).
    static Cells cells(const std::string& bytes);

    // A field becomes a number only when the number is written exactly as the
    // field is: "42", "-3.25" and "0.5" are numbers; "00123", "+49", "1.50",
    // "1e3", "0x1A", "-0" and digit strings longer than a number keeps exactly
    // stay text.
    static bool isExactNumber(const std::string& value);

    // The values as a one-sheet spreadsheet in the office's flat XML form:
    // exact numbers as numbers, every other field as text.
    std::string flatSpreadsheet() const;

    // The file with the office's changes: `before` holds the values the
    // office had when the file was opened, `after` the values it has now.
    // Where a value is unchanged its field is written back as it was read.
    std::string write(const Cells& before, const Cells& after) const;

    const std::vector<Row>& rows() const { return rows_; }
    char delimiter() const { return delimiter_; }
    TextCodec::Encoding encoding() const { return encoding_; }
    bool hasByteOrderMark() const { return byteOrderMark_; }
    const std::string& lineEnd() const { return lineEnd_; }
    bool endsWithLineEnd() const { return finalLineEnd_; }

private:
    static CsvFile parse(const std::string& utf8, std::optional<char> delimiter);
    std::string quotedIfNeeded(const std::string& value, bool quote) const;

    std::vector<Row> rows_;
    char delimiter_ = ',';
    TextCodec::Encoding encoding_ = TextCodec::Encoding::Utf8;
    bool byteOrderMark_ = false;
    std::string lineEnd_ = "\n";
    bool finalLineEnd_ = true;
};

}  // namespace vexo
