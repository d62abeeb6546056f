#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// One encoding a plain text or CSV file is read and written in, by ICU's
// converters: UTF-8, UTF-16 and UTF-32 of either byte order, and the legacy
// encodings the detector names (windows-1251, ISO-8859-2, Shift_JIS, ...).
// Both ways are strict: bytes the encoding does not allow, or a character it
// cannot hold, give nothing rather than a guess or a substitute. A codec (and
// its copies) converts on one thread at a time: it keeps its converters.
class TextCodec {
public:
    explicit TextCodec(std::string encoding = "UTF-8");

    const std::string& encoding() const { return encoding_; }
    bool isUtf8() const { return encoding_ == "UTF-8"; }
    // Whether ICU knows the encoding at all.
    bool isKnown() const;

    // Bytes per code unit (1, 2 or 4) and, for 2 and 4, their order: a line
    // ends at the unit of "\n" or "\r", which in these encodings never occurs
    // inside another character.
    int unitWidth() const { return unitWidth_; }
    bool isBigEndian() const { return bigEndian_; }
    // The unit of an ASCII character in this encoding.
    std::string unit(char ascii) const;

    std::optional<std::string> decode(std::string_view bytes) const;
    std::optional<std::string> encode(std::string_view utf8) const;

    // The byte order mark of this encoding (empty for legacy ones).
    std::string byteOrderMark() const;

    static bool isValidUtf8(std::string_view bytes);

    static constexpr const char* Utf8ByteOrderMark = "\xEF\xBB\xBF";

private:
    struct Converters;
    Converters& converters() const;

    std::string encoding_;
    mutable std::shared_ptr<Converters> converters_;
    int unitWidth_ = 1;
    bool bigEndian_ = false;
};

}  // namespace vexo
