#include "vexo/CsvFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace vexo {

namespace {

constexpr std::array<char, 4> Delimiters { ',', ';', '\t', '|' };

// How many of each candidate delimiter the first records hold, outside quotes.
std::vector<std::array<int, 4>> delimiterCounts(const std::string& text, std::size_t records)
{
    std::vector<std::array<int, 4>> counts(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && counts.size() <= records; ++i) {
        char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (i + 1 < text.size())
                counts.emplace_back();
        } else if (!quoted) {
            for (std::size_t k = 0; k < Delimiters.size(); ++k)
                counts.back()[k] += c == Delimiters[k];
        }
    }
    if (counts.size() > records)
        counts.pop_back();
    return counts;
}

// The delimiter is the one of these that splits the first records into the
// same number of fields, the most fields of those; when none does, the one
// the first records use most; a comma when they use none. Of delimiters
// equally likely, a comma comes last: commas are also written inside values
// (decimal commas, text), the others hardly ever. So a header with as many
// commas as semicolons is split by whichever the rows use, and by the
// semicolons when the rows use both alike.
char detectDelimiter(const std::string& text)
{
    auto counts = delimiterCounts(text, 20);
    constexpr std::array<std::size_t, 4> preference { 1, 2, 3, 0 };
    int best = -1;
    for (std::size_t k : preference) {
        bool steady = counts[0][k] > 0 && counts.size() > 1;
        for (auto& record : counts)
            steady = steady && record[k] == counts[0][k];
        if (steady && (best < 0 || counts[0][k] > counts[0][best]))
            best = static_cast<int>(k);
    }
    if (best >= 0)
        return Delimiters[best];
    std::array<int, 4> totals {};
    for (auto& record : counts) {
        for (std::size_t k = 0; k < totals.size(); ++k)
            totals[k] += record[k];
    }
    for (std::size_t k : preference) {
        if (totals[k] > 0 && (best < 0 || totals[k] > totals[best]))
            best = static_cast<int>(k);
    }
    return best >= 0 ? Delimiters[best] : ',';
}

// Calls add(fields, lineEndsInQuotes) for each record of the text.
template<typename Add>
void parseRecords(const std::string& text, char separator, Add add)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::vector<CsvFile::Field> fields;
        std::size_t inside = 0;
        for (;;) {
            CsvFile::Field field;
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
                    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
                        ++inside;
                    field.value += text[i++];
                }
            }
            // Anything after a closing quote, or a field without quotes, runs
            // to the next delimiter or line end as it stands.
            while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r')
                field.value += text[i++];
            field.raw = text.substr(start, i - start);
            fields.push_back(std::move(field));
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            if (i < n)
                i += text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
            break;
        }
        add(std::move(fields), inside);
    }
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
    // Nor have U+FFFE and U+FFFF (EF BF BE, EF BF BF): the office would not
    // open the sheet. It shows the replacement character; the field itself
    // is written back as it was read.
    for (std::size_t at = out.find("\xEF\xBF"); at != std::string::npos; at = out.find("\xEF\xBF", at + 1)) {
        if (at + 2 < out.size() && (out[at + 2] == '\xBE' || out[at + 2] == '\xBF'))
            out[at + 2] = '\xBD';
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

CsvFile::CsvFile(TextFileLines file)
    : file_(std::move(file))
{
    std::string text;
    for (auto& line : file_.lines())
        text += line.text + line.end;
    delimiter_ = detectDelimiter(text);
    std::size_t line = 0;
    parseRecords(text, delimiter_, [&](std::vector<Field> fields, std::size_t inside) {
        rows_.push_back({ std::move(fields), line, line + inside });
        line += inside + 1;
    });
}

std::optional<CsvFile> CsvFile::read(std::string bytes)
{
    auto lines = TextFileLines::read(std::move(bytes));
    if (!lines)
        return std::nullopt;
    return CsvFile(std::move(*lines));
}

std::optional<CsvFile> CsvFile::reread(std::string bytes) const
{
    auto lines = TextFileLines::read(std::move(bytes), file_.detection());
    if (!lines)
        return std::nullopt;
    return CsvFile(std::move(*lines));
}

CsvFile::Cells CsvFile::cells(const std::string& bytes)
{
    std::string text = bytes.compare(0, 3, TextCodec::Utf8ByteOrderMark) == 0 ? bytes.substr(3) : bytes;
    Cells cells;
    parseRecords(text, ',', [&](std::vector<Field> fields, std::size_t) {
        auto& values = cells.emplace_back();
        for (auto& field : fields)
            values.push_back(std::move(field.value));
    });
    return cells;
}

namespace {

// How a number is written: its decimals, and with an exponent its digits.
struct NumberForm {
    int decimals = 0;
    int exponentDigits = 0;  // 0: no exponent
    bool operator<(const NumberForm& other) const
    {
        return std::pair(decimals, exponentDigits) < std::pair(other.decimals, other.exponentDigits);
    }
};

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
std::optional<NumberForm> numberForm(const std::string& value)
{
    auto digitsFrom = [&](std::size_t& i) {
        std::size_t start = i;
        while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
            ++i;
        return i - start;
    };
    std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    std::size_t integerStart = i;
    std::size_t integerDigits = digitsFrom(i);
    if (integerDigits == 0 || (integerDigits > 1 && value[integerStart] == '0'))
        return std::nullopt;
    NumberForm form;
    std::size_t fractionStart = i + 1, fractionDigits = 0;
    if (i < value.size() && value[i] == '.') {
        ++i;
        fractionDigits = digitsFrom(i);
        if (fractionDigits == 0)
            return std::nullopt;
        form.decimals = static_cast<int>(fractionDigits);
    }
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        ++i;
        if (i < value.size() && (value[i] == '+' || value[i] == '-'))
            ++i;
        form.exponentDigits = static_cast<int>(digitsFrom(i));
        if (form.exponentDigits == 0 || form.exponentDigits > 3)
            return std::nullopt;
    }
    if (i != value.size())
        return std::nullopt;
    // Significant digits: from the first that is not zero to the last written.
    std::string digits = value.substr(integerStart, integerDigits) + (fractionDigits ? value.substr(fractionStart, fractionDigits) : "");
    auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return integerStart == 1 ? std::nullopt : std::optional(form);  // "-0" would lose its sign
    if (digits.size() - first > 15)
        return std::nullopt;
    return form;
}

std::string formStyleName(const NumberForm& form)
{
    return "ce" + std::to_string(form.decimals) + "e" + std::to_string(form.exponentDigits);
}

}  // namespace

bool CsvFile::isNumber(const std::string& value)
{
    return numberForm(value).has_value();
}

std::string CsvFile::flatSpreadsheet() const
{
    std::map<NumberForm, bool> forms;
    for (auto& row : rows_) {
        for (auto& field : row.fields) {
            if (auto form = numberForm(field.value))
                forms[*form] = true;
        }
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" office:version=\"1.2\""
        " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";
    // One cell style per way numbers are written, showing them so: "1.50"
    // with two decimals, "1e3" with an exponent.
    out += "<office:automatic-styles>";
    for (auto& [form, used] : forms) {
        auto name = formStyleName(form);
        std::string decimals = " number:decimal-places=\"" + std::to_string(form.decimals)
            + "\" number:min-decimal-places=\"" + std::to_string(form.decimals) + "\" number:min-integer-digits=\"1\"";
        out += "<number:number-style style:name=\"N" + name + "\">";
        if (form.exponentDigits)
            out += "<number:scientific-number" + decimals + " number:min-exponent-digits=\""
                + std::to_string(form.exponentDigits) + "\"/>";
        else
            out += "<number:number" + decimals + "/>";
        out += "</number:number-style>";
        out += "<style:style style:name=\"" + name + "\" style:family=\"table-cell\" style:data-style-name=\"N" + name
            + "\"/>";
    }
    out += "</office:automatic-styles>";
    out += "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">";
    for (auto& row : rows_) {
        out += "<table:table-row>";
        for (auto& field : row.fields) {
            auto& value = field.value;
            if (value.empty()) {
                out += "<table:table-cell/>";
                continue;
            }
            if (auto form = numberForm(value))
                out += "<table:table-cell table:style-name=\"" + formStyleName(*form)
                    + "\" office:value-type=\"float\" office:value=\"" + value + "\">";
            else
                out += "<table:table-cell office:value-type=\"string\">";
            // A line break inside a quoted field starts a new paragraph of the cell.
            std::size_t start = 0;
            for (std::size_t i = 0; i <= value.size(); ++i) {
                if (i == value.size() || value[i] == '\n' || value[i] == '\r') {
                    out += paragraph(value.substr(start, i - start));
                    if (i < value.size() && value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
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
    // An emptied field is empty, quoted or not before.
    if (value.empty())
        return value;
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

std::optional<std::string> CsvFile::write(const Cells& before, const Cells& after) const
{
    return write(before, after, file_.codec(), true);
}

std::string CsvFile::writeInUtf8(const Cells& before, const Cells& after) const
{
    return TextCodec::Utf8ByteOrderMark + *write(before, after, TextCodec("UTF-8"), false);
}

std::optional<std::string> CsvFile::write(const Cells& before, const Cells& after, const TextCodec& codec,
    bool keepBytes) const
{
    auto& lines = file_.lines();
    struct Written {
        std::string bytes;  // without the line end
        std::string end;    // in the target encoding; empty for none
        bool emptied = false;
    };
    std::vector<Written> written;
    std::optional<std::string> usualEnd = codec.encode(lineEnd());
    std::size_t rowCount = std::max(rows_.size(), after.size());
    for (std::size_t r = 0; r < rowCount; ++r) {
        const Row* original = r < rows_.size() ? &rows_[r] : nullptr;
        std::size_t originalColumns = original ? original->fields.size() : 0;
        std::size_t columns = std::max({ originalColumns, usedColumns(before, r), usedColumns(after, r) });
        bool changed = false;
        for (std::size_t c = 0; c < columns && !changed; ++c)
            changed = cellAt(before, r, c) != cellAt(after, r, c);
        std::string end = original ? lines[original->lastLine].end : lineEnd();
        if (!changed && original) {
            // The row's lines as read, their own end apart.
            auto& first = lines[original->firstLine];
            auto& last = lines[original->lastLine];
            if (keepBytes) {
                std::string bytes(file_.bytesOf(first).data(), last.start + last.length - first.start);
                auto endBytes = codec.encode(last.end);
                bytes.resize(bytes.size() - endBytes->size());
                written.push_back({ std::move(bytes), std::move(*endBytes) });
                continue;
            }
        }
        std::string line;
        // Fields past the last value the row holds now are left out, unless
        // the row had them.
        std::size_t fields = changed || !original ? std::max(originalColumns, usedColumns(after, r)) : originalColumns;
        for (std::size_t c = 0; c < fields; ++c) {
            if (c)
                line += delimiter_;
            bool kept = c < originalColumns && cellAt(before, r, c) == cellAt(after, r, c);
            line += kept ? original->fields[c].raw
                         : quotedIfNeeded(cellAt(after, r, c), c < originalColumns && original->fields[c].quoted);
        }
        auto bytes = codec.encode(line);
        auto endBytes = codec.encode(end);
        if (!bytes || !endBytes)
            return std::nullopt;
        written.push_back({ std::move(*bytes), std::move(*endBytes), (changed || !original) && usedColumns(after, r) == 0 });
    }
    // Rows the user emptied at the end of the table go.
    while (!written.empty() && written.back().emptied)
        written.pop_back();
    std::string out = keepBytes ? std::string(file_.byteOrderMark()) : "";
    for (std::size_t r = 0; r < written.size(); ++r) {
        out += written[r].bytes;
        bool last = r + 1 == written.size();
        // A row that was last without a line end gets one when rows follow;
        // the last row ends in one only if the file's last row did.
        if (!last)
            out += written[r].end.empty() ? *usualEnd : written[r].end;
        else if (endsWithLineEnd())
            out += written[r].end.empty() ? *usualEnd : written[r].end;
    }
    return out;
}

}  // namespace vexo
