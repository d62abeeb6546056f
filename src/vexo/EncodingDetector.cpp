#include "vexo/EncodingDetector.h"

#include "vexo/TextCodec.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>

namespace vexo {

namespace {

struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;
};

// Longest first: UTF-32LE's mark begins with UTF-16LE's.
constexpr std::array<ByteOrderMark, 5> ByteOrderMarks { {
    { std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE" },
    { std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE" },
    { "\xEF\xBB\xBF", "UTF-8" },
    { "\xFF\xFE", "UTF-16LE" },
    { "\xFE\xFF", "UTF-16BE" },
} };

std::uint32_t unitAt(std::string_view bytes, std::size_t at, int width, bool bigEndian)
{
    std::uint32_t unit = 0;
    for (int k = 0; k < width; ++k) {
        auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? k : width - 1 - k)]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

// Text in UTF-32 has every unit a character: below 0x110000 and no surrogate.
bool looksLikeUtf32(std::string_view bytes, bool bigEndian)
{
    if (bytes.empty() || bytes.size() % 4 != 0)
        return false;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        auto point = unitAt(bytes, at, 4, bigEndian);
        if (point == 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
    }
    return true;
}

// Text in UTF-16 from one alphabet (Latin, Greek, Cyrillic, Hebrew, Arabic,
// ...) with spaces, digits or line ends has nearly every unit's high byte
// either zero or that alphabet's block, while the low byte varies; some high
// bytes are zero and hardly a low byte is. Text in an 8-bit encoding read so
// has high bytes as varied as its letters.
bool looksLikeUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    std::size_t units = bytes.size() / 2, lowZeros = 0, lineEnds = 0;
    std::array<std::size_t, 256> highs {};
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        auto unit = unitAt(bytes, at, 2, bigEndian);
        ++highs[unit >> 8];
        lowZeros += (unit & 0xFF) == 0;
        lineEnds += unit == '\n' || unit == '\r';
    }
    std::size_t block = *std::max_element(highs.begin() + 1, highs.end());
    if (highs[0] == 0 || lowZeros * 10 > units || (highs[0] + block) * 10 < units * 9)
        return false;
    // Line-end bytes that are no line-end unit: lines of 8-bit text.
    bool lineEndBytes = bytes.find_first_of("\r\n") != std::string_view::npos;
    if (lineEndBytes && lineEnds == 0)
        return false;
    return TextCodec(bigEndian ? "UTF-16BE" : "UTF-16LE").decode(bytes).has_value();
}

// Valid multi-byte UTF-8 sequences beside bytes that are not UTF-8: lines
// saved by different programs in different encodings.
bool mixesUtf8(std::string_view bytes)
{
    bool valid = false;
    for (std::size_t i = 0; i < bytes.size() && !valid; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        int length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length && i + length <= bytes.size() && TextCodec::isValidUtf8(bytes.substr(i, length)))
            valid = true;
    }
    return valid;
}

struct UchardetDeleter {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

std::string uchardetGuess(std::string_view bytes)
{
    std::unique_ptr<uchardet, UchardetDeleter> detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? name : "";
}

}  // namespace

EncodingDetector::Detection EncodingDetector::detect(std::string_view bytes)
{
    for (auto& mark : ByteOrderMarks) {
        if (bytes.starts_with(mark.bytes))
            return { mark.encoding, mark.bytes.size(), true };
    }
    bool zeros = bytes.find('\0') != std::string_view::npos;
    if (zeros) {
        for (bool bigEndian : { false, true }) {
            if (looksLikeUtf32(bytes, bigEndian))
                return { bigEndian ? "UTF-32BE" : "UTF-32LE", 0, true };
        }
        for (bool bigEndian : { false, true }) {
            if (looksLikeUtf16(bytes, bigEndian))
                return { bigEndian ? "UTF-16BE" : "UTF-16LE", 0, true };
        }
    }
    // A zero byte or two in UTF-8 text (a control character a program put
    // there) leaves it UTF-8.
    if (TextCodec::isValidUtf8(bytes))
        return { "UTF-8", 0, true };
    std::string guess = uchardetGuess(bytes);
    std::transform(guess.begin(), guess.end(), guess.begin(), [](unsigned char c) { return std::toupper(c); });
    // ISO-8859-1 as Windows writes it: the same letters, and the typographic
    // quotes, dashes and euro sign in the bytes the former leaves to controls.
    if (guess == "ISO-8859-1" || guess == "ASCII")
        guess = "WINDOWS-1252";
    bool known = !guess.empty() && TextCodec(guess).isKnown() && TextCodec(guess).decode(bytes);
    if (!known)
        guess = "WINDOWS-1252";
    return { guess, 0, known && !zeros && !mixesUtf8(bytes) };
}

}  // namespace vexo
