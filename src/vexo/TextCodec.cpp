#include "vexo/TextCodec.h"

#include <array>
#include <cstdint>

namespace vexo {

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F; the unassigned ones
// keep their own number.
constexpr std::array<std::uint32_t, 32> HighControls {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code point of the UTF-8 sequence at `i`, moving `i` past it; a byte that
// starts no sequence stands for itself.
std::uint32_t nextCodePoint(const std::string& utf8, std::size_t& i)
{
    auto c = static_cast<unsigned char>(utf8[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    std::uint32_t point = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
        point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    return point;
}

void appendUtf8(std::string& out, std::uint32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// UTF-16 after its byte order mark to UTF-8; nothing for a broken surrogate
// pair or an odd length.
std::optional<std::string> decodeUtf16(const std::string& bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    auto unit = [&](std::size_t i) {
        auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t point = unit(i);
        if (point >= 0xD800 && point <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return std::nullopt;
            std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, point);
    }
    return out;
}

std::string encodeUtf16(const std::string& utf8, bool bigEndian)
{
    std::string out;
    auto append = [&](std::uint32_t unit) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    append(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t point = nextCodePoint(utf8, i);
        if (point >= 0x10000) {
            point -= 0x10000;
            append(0xD800 + (point >> 10));
            append(0xDC00 + (point & 0x3FF));
        } else {
            append(point);
        }
    }
    return out;
}

bool startsWith(const std::string& bytes, const std::string& prefix)
{
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool TextCodec::isValidUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        std::uint32_t point = c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string TextCodec::decodeWindows1252(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? HighControls[c - 0x80] : c);
    }
    return out;
}

std::optional<std::string> TextCodec::encodeWindows1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t point = nextCodePoint(utf8, i);
        if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
            out += static_cast<char>(point);
            continue;
        }
        bool found = false;
        for (std::size_t k = 0; k < HighControls.size() && !found; ++k) {
            if (HighControls[k] == point) {
                out += static_cast<char>(0x80 + k);
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return out;
}

std::optional<TextCodec::Decoded> TextCodec::decode(const std::string& bytes)
{
    if (startsWith(bytes, Utf8ByteOrderMark)) {
        auto rest = bytes.substr(3);
        if (isValidUtf8(rest))
            return Decoded { rest, Encoding::Utf8, true };
        return Decoded { decodeWindows1252(bytes), Encoding::Windows1252, false };
    }
    if (startsWith(bytes, std::string("\xFF\xFE\0\0", 4)) || startsWith(bytes, std::string("\0\0\xFE\xFF", 4)))
        return std::nullopt;
    for (bool bigEndian : { false, true }) {
        if (startsWith(bytes, bigEndian ? "\xFE\xFF" : "\xFF\xFE")) {
            auto text = decodeUtf16(bytes, bigEndian);
            if (!text)
                return std::nullopt;
            return Decoded { *text, bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16LittleEndian, true };
        }
    }
    if (isValidUtf8(bytes))
        return Decoded { bytes, Encoding::Utf8, false };
    return Decoded { decodeWindows1252(bytes), Encoding::Windows1252, false };
}

std::string TextCodec::encode(const std::string& utf8, Encoding encoding, bool byteOrderMark)
{
    if (encoding == Encoding::Utf16LittleEndian || encoding == Encoding::Utf16BigEndian)
        return encodeUtf16(utf8, encoding == Encoding::Utf16BigEndian);
    if (encoding == Encoding::Windows1252) {
        if (auto bytes = encodeWindows1252(utf8))
            return *bytes;
        byteOrderMark = true;
    }
    return byteOrderMark ? Utf8ByteOrderMark + utf8 : utf8;
}

}  // namespace vexo
