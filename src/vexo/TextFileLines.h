#pragma once

#include "vexo/EncodingDetector.h"
#include "vexo/TextCodec.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// A text file's bytes split into lines in the file's own encoding, each line
// also decoded: what CsvFile and PlainTextFile read, and where a line nobody
// edited is written back from, byte for byte.
class TextFileLines {
public:
    struct Line {
        std::size_t start = 0;   // in the file's bytes
        std::size_t length = 0;  // in bytes, with the line end
        std::string text;        // UTF-8, without the line end
        std::string end;         // "\r\n", "\n", "\r", or "" for a last line without one
    };

    // Nothing when the bytes are not what the detector found them to be (a
    // byte order mark followed by something else, UTF-16 of odd length).
    static std::optional<TextFileLines> read(std::string bytes);
    // Bytes known to be in an encoding (a file saved in the encoding it was read in).
    static std::optional<TextFileLines> read(std::string bytes, const EncodingDetector::Detection& known);

    const EncodingDetector::Detection& detection() const { return detection_; }
    const TextCodec& codec() const { return codec_; }
    const std::vector<Line>& lines() const { return lines_; }
    std::string_view bytesOf(const Line& line) const { return std::string_view(bytes_).substr(line.start, line.length); }
    std::string_view byteOrderMark() const { return std::string_view(bytes_).substr(0, detection_.byteOrderMarkLength); }
    // The line end the file uses most ("\n" when it has none; of ends used
    // equally, the one met first): new lines take it.
    const std::string& usualEnd() const { return usualEnd_; }
    bool endsWithLineEnd() const { return !lines_.empty() && !lines_.back().end.empty(); }

private:
    std::string bytes_;
    EncodingDetector::Detection detection_;
    TextCodec codec_;
    std::vector<Line> lines_;
    std::string usualEnd_ = "\n";
};

}  // namespace vexo
