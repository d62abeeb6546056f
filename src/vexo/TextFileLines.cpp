#include "vexo/TextFileLines.h"

#include <array>

namespace vexo {

namespace {

// Splits the bytes after the byte order mark at the units of "\r\n", "\n"
// and a lone "\r", and decodes each line; false when a line does not decode.
bool split(std::string_view bytes, std::size_t from, const TextCodec& codec, std::vector<TextFileLines::Line>& lines)
{
    const std::size_t width = codec.unitWidth();
    const std::string lineFeed = codec.unit('\n'), carriageReturn = codec.unit('\r');
    if ((bytes.size() - from) % width != 0)
        return false;
    auto add = [&](std::size_t start, std::size_t textEnd, std::size_t end, std::string lineEnd) {
        auto text = codec.decode(bytes.substr(start, textEnd - start));
        if (!text)
            return false;
        lines.push_back({ start, end - start, std::move(*text), std::move(lineEnd) });
        return true;
    };
    std::size_t start = from;
    for (std::size_t at = from; at < bytes.size(); at += width) {
        auto unit = bytes.substr(at, width);
        if (unit != lineFeed && unit != carriageReturn)
            continue;
        bool crlf = unit == carriageReturn && bytes.substr(at + width, width) == lineFeed;
        std::size_t end = at + (crlf ? 2 : 1) * width;
        if (!add(start, at, end, crlf ? "\r\n" : unit == lineFeed ? "\n" : "\r"))
            return false;
        at = end - width;
        start = end;
    }
    return start >= bytes.size() || add(start, bytes.size(), bytes.size(), "");
}

}  // namespace

std::optional<TextFileLines> TextFileLines::read(std::string bytes)
{
    auto detection = EncodingDetector::detect(bytes);
    return read(std::move(bytes), detection);
}

std::optional<TextFileLines> TextFileLines::read(std::string bytes, const EncodingDetector::Detection& known)
{
    TextFileLines file;
    file.bytes_ = std::move(bytes);
    file.detection_ = known;
    if (known.byteOrderMarkLength > 0 && !file.bytes_.starts_with(TextCodec(known.encoding).byteOrderMark()))
        file.detection_.byteOrderMarkLength = 0;
    file.codec_ = TextCodec(file.detection_.encoding);
    if (!split(file.bytes_, file.detection_.byteOrderMarkLength, file.codec_, file.lines_)) {
        // UTF-16 or UTF-32 announced by its mark but broken cannot be read
        // as anything else. Bytes that are not what an 8-bit guess or a UTF-8
        // mark says are shown as ISO-8859-1, where every byte is a character,
        // and kept as they are.
        if (file.codec_.unitWidth() > 1)
            return std::nullopt;
        file.detection_ = { "ISO-8859-1", 0, false };
        file.codec_ = TextCodec(file.detection_.encoding);
        file.lines_.clear();
        if (!split(file.bytes_, 0, file.codec_, file.lines_))
            return std::nullopt;
    }
    const std::array<std::string_view, 3> kinds { "\r\n", "\n", "\r" };
    std::array<std::size_t, 3> counts {};
    std::array<std::size_t, 3> first { file.lines_.size(), file.lines_.size(), file.lines_.size() };
    for (std::size_t line = 0; line < file.lines_.size(); ++line) {
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            if (file.lines_[line].end == kinds[kind]) {
                ++counts[kind];
                first[kind] = std::min(first[kind], line);
            }
        }
    }
    std::size_t best = 1;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        if (counts[kind] > counts[best] || (counts[kind] == counts[best] && first[kind] < first[best]))
            best = kind;
    }
    file.usualEnd_ = std::string(kinds[best]);
    return file;
}

}  // namespace vexo
