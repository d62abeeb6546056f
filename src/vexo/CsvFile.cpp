#include "vexo/CsvFile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vexo {

namespace {

// The delimiter is the one of these that the first record uses most, a comma
// when it uses none.
char detectDelimiter(const std::string& text)
{
    constexpr std::array<char, 4> candidates { ',', ';', '\t', '|' };
    std::array<int, 4> counts {};
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted) {
            for (std::size_t k = 0; k < candidates.size(); ++k)
                counts[k] += c == candidates[k];
        }
    }
    auto most = std::max_element(counts.begin(), counts.end());
    return *most > 0 ? candidates[most - counts.begin()] : ',';
}

std::string xmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters have no place in XML.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

// One line of a cell as a paragraph: runs of spaces, leading spaces and tabs
// need their own elements, or the office collapses them.
std::string paragraph(const std::string& line)
{
    std::string out = "<text:p>";
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            std::size_t end = line.find_first_not_of(' ', i);
            if (end == std::string::npos)
                end = line.size();
            std::size_t count = end - i;
            if (i > 0) {
                out += ' ';
                --count;
            }
            if (count == 1)
                out += "<text:s/>";
            else if (count > 1)
                out += "<text:s text:c=\"" + std::to_string(count) + "\"/>";
            i = end;
        } else if (line[i] == '\t') {
            out += "<text:tab/>";
            ++i;
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = line.size();
            out += xmlText(line.substr(i, end - i));
            i = end;
        }
    }
    return out + "</text:p>";
}

const std::string& cellAt(const CsvFile::Cells& cells, std::size_t row, std::size_t column)
{
    static const std::string empty;
    if (row >= cells.size() || column >= cells[row].size())
        return empty;
    return cells[row][column];
}

std::size_t usedColumns(const CsvFile::Cells& cells, std::size_t row)
{
    if (row >= cells.size())
        return 0;
    auto& values = cells[row];
    std::size_t used = values.size();
    while (used > 0 && values[used - 1].empty())
        --used;
    return used;
}

}  // namespace

CsvFile CsvFile::parse(const std::string& text, std::optional<char> delimiter)
{
    CsvFile file;
    file.delimiter_ = delimiter ? *delimiter : detectDelimiter(text);
    const char separator = file.delimiter_;
    bool lineEndSeen = false;
    if (text.empty())
        return file;
    Row row;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        Field field;
        std::size_t start = i;
        if (i < n && text[i] == '"') {
            field.quoted = true;
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field.value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.value += text[i++];
            }
        }
        // Anything after a closing quote, or a field without quotes, runs to
        // the next delimiter or line end as it stands.
        while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r')
            field.value += text[i++];
        field.raw = text.substr(start, i - start);
        row.push_back(std::move(field));
        if (i >= n) {
            file.rows_.push_back(std::move(row));
            file.finalLineEnd_ = false;
            return file;
        }
        if (text[i] == separator) {
            ++i;
            continue;
        }
        std::size_t length = text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
        if (!lineEndSeen) {
            file.lineEnd_ = text.substr(i, length);
            lineEndSeen = true;
        }
        i += length;
        file.rows_.push_back(std::move(row));
        row.clear();
        if (i >= n) {
            file.finalLineEnd_ = true;
            return file;
        }
    }
}

std::optional<CsvFile> CsvFile::read(const std::string& bytes)
{
    auto decoded = TextCodec::decode(bytes);
    if (!decoded)
        return std::nullopt;
    auto file = parse(decoded->utf8, std::nullopt);
    file.encoding_ = decoded->encoding;
    file.byteOrderMark_ = decoded->byteOrderMark;
    return file;
}

CsvFile::Cells CsvFile::cells(const std::string& bytes)
{
    std::string text = bytes.compare(0, 3, TextCodec::Utf8ByteOrderMark) == 0 ? bytes.substr(3) : bytes;
    Cells cells;
    for (auto& row : parse(text, ',').rows_) {
        auto& values = cells.emplace_back();
        for (auto& field : row)
            values.push_back(std::move(field.value));
    }
    return cells;
}

bool CsvFile::isExactNumber(const std::string& value)
{
    // -?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?, not "-0", at most 15 significant
    // digits: what a double holds and gives back digit for digit.
    std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    std::size_t integerStart = i;
    while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
        ++i;
    std::size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && value[integerStart] == '0'))
        return false;
    std::size_t fractionDigits = 0;
    if (i < value.size() && value[i] == '.') {
        ++i;
        std::size_t fractionStart = i;
        while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
            ++i;
        fractionDigits = i - fractionStart;
        if (fractionDigits == 0 || value[i - 1] == '0')
            return false;
    }
    if (i != value.size())
        return false;
    bool zeroInteger = value[integerStart] == '0';
    if (zeroInteger && fractionDigits == 0 && integerStart == 1)
        return false;
    std::size_t significant = (zeroInteger ? 0 : integerDigits) + fractionDigits;
    if (zeroInteger && fractionDigits > 0) {
        // Leading zeros of the fraction are not significant.
        std::size_t fractionStart = integerStart + 2;
        while (fractionStart < value.size() && value[fractionStart] == '0') {
            ++fractionStart;
            --significant;
        }
    }
    return significant <= 15;
}

std::string CsvFile::flatSpreadsheet() const
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\""
        " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">";
    for (auto& row : rows_) {
        out += "<table:table-row>";
        for (auto& field : row) {
            auto& value = field.value;
            if (value.empty()) {
                out += "<table:table-cell/>";
                continue;
            }
            if (isExactNumber(value))
                out += "<table:table-cell office:value-type=\"float\" office:value=\"" + value + "\">";
            else
                out += "<table:table-cell office:value-type=\"string\">";
            // A line break inside a quoted field starts a new paragraph of the cell.
            std::string lines = value;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= lines.size(); ++i) {
                if (i == lines.size() || lines[i] == '\n' || lines[i] == '\r') {
                    out += paragraph(lines.substr(start, i - start));
                    if (i < lines.size() && lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n')
                        ++i;
                    start = i + 1;
                }
            }
            out += "</table:table-cell>";
        }
        out += "</table:table-row>";
    }
    return out + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

std::string CsvFile::quotedIfNeeded(const std::string& value, bool quote) const
{
    quote = quote || value.find_first_of(std::string("\"\r\n") + delimiter_) != std::string::npos;
    if (!quote)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string CsvFile::write(const Cells& before, const Cells& after) const
{
    std::vector<std::string> lines;
    std::vector<bool> emptied;
    std::size_t rowCount = std::max(rows_.size(), after.size());
    for (std::size_t r = 0; r < rowCount; ++r) {
        const Row* original = r < rows_.size() ? &rows_[r] : nullptr;
        std::size_t originalColumns = original ? original->size() : 0;
        std::size_t columns = std::max({ originalColumns, usedColumns(before, r), usedColumns(after, r) });
        bool changed = false;
        for (std::size_t c = 0; c < columns && !changed; ++c)
            changed = cellAt(before, r, c) != cellAt(after, r, c);
        std::string line;
        if (!changed && original) {
            for (std::size_t c = 0; c < originalColumns; ++c)
                line += (c ? std::string(1, delimiter_) : "") + (*original)[c].raw;
            lines.push_back(std::move(line));
            emptied.push_back(false);
            continue;
        }
        // Fields past the last value the row holds now are left out, unless
        // the row had them.
        std::size_t written = std::max(originalColumns, usedColumns(after, r));
        for (std::size_t c = 0; c < written; ++c) {
            if (c)
                line += delimiter_;
            bool kept = c < originalColumns && cellAt(before, r, c) == cellAt(after, r, c);
            line += kept ? (*original)[c].raw : quotedIfNeeded(cellAt(after, r, c), c < originalColumns && (*original)[c].quoted);
        }
        lines.push_back(std::move(line));
        emptied.push_back(usedColumns(after, r) == 0);
    }
    // Rows the user emptied at the end of the table go.
    while (!lines.empty() && emptied.back()) {
        lines.pop_back();
        emptied.pop_back();
    }
    std::string text;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        text += lines[r];
        if (r + 1 < lines.size() || finalLineEnd_)
            text += lineEnd_;
    }
    return TextCodec::encode(text, encoding_, byteOrderMark_);
}

}  // namespace vexo
