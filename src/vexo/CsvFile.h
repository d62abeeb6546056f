#pragma once

#include "vexo/TextFileLines.h"

#include <optional>
#include <string>
#include <vector>

namespace vexo {

// A comma-separated file as it was read: its bytes, encoding, delimiter, and
// every row's fields both as the values they hold and as they were written,
// with the lines the row takes in the file. The office only edits the values;
// writing puts back every row the user did not change byte for byte, with its
// own line end, and in a changed row each field that kept its value as it
// was written.
class CsvFile {
public:
    struct Field {
        std::string value;  // UTF-8, quotes taken off
        std::string raw;    // UTF-8, as written between the delimiters
        bool quoted = false;
    };
    struct Row {
        std::vector<Field> fields;
        std::size_t firstLine = 0;  // the file's lines the row takes
        std::size_t lastLine = 0;
    };
    using Cells = std::vector<std::vector<std::string>>;

    // Nothing for bytes that are not what they announce (broken UTF-16).
    static std::optional<CsvFile> read(std::string bytes);
    // What was saved in this file's encoding, read back in it.
    std::optional<CsvFile> reread(std::string bytes) const;
    // The values of a file the office wrote (UTF-8, comma-separated).
    static Cells cells(const std::string& bytes);

    // A field that is a decimal number, written plainly ("42", "-3.25",
    // "1.50") or with an exponent ("1e3", "2.5E-4"), and that a number holds
    // exactly: no more than 15 significant digits. Codes with leading zeros
    // ("00123", "007.5"), a sign the number would lose ("+49", "-0") and
    // longer digit strings stay text.
    static bool isNumber(const std::string& value);

    // The values as a one-sheet spreadsheet in the office's flat XML form:
    // numbers as numbers, each shown with the decimals or exponent it was
    // written with; every other field as text.
    std::string flatSpreadsheet() const;

    // The file with the office's changes: `before` holds the values the
    // office had when the file was opened, `after` the values it has now.
    // Nothing when the file's encoding cannot hold an edited character.
    std::optional<std::string> write(const Cells& before, const Cells& after) const;
    // The same in UTF-8 with a byte order mark, every row from its text (for
    // a copy that must hold what the file's own encoding cannot).
    std::string writeInUtf8(const Cells& before, const Cells& after) const;

    const std::vector<Row>& rows() const { return rows_; }
    char delimiter() const { return delimiter_; }
    const std::string& encoding() const { return file_.detection().encoding; }
    // Whether the encoding was told for certain; a guess is not written back.
    bool isEncodingCertain() const { return file_.detection().confident; }
    bool hasByteOrderMark() const { return file_.detection().byteOrderMarkLength > 0; }
    const std::string& lineEnd() const { return file_.usualEnd(); }
    bool endsWithLineEnd() const { return file_.lines().empty() || file_.endsWithLineEnd(); }

private:
    explicit CsvFile(TextFileLines file);
    std::string quotedIfNeeded(const std::string& value, bool quote) const;
    std::optional<std::string> write(const Cells& before, const Cells& after, const TextCodec& codec, bool keepBytes) const;

    TextFileLines file_;
    std::vector<Row> rows_;
    char delimiter_ = ',';
};

}  // namespace vexo
