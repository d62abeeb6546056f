/*
 * Converts text between UTF-8 and a named encoding with ICU. Every converter is set to stop at the
 * first byte or character it cannot handle. UTF-8 itself never reaches ICU and is only checked by
 * isValidUtf8. Other encodings use a pair of converters, one for the encoding and one for UTF-8.
 * The pair is opened on first use, shared by copies of the codec, and reset before each
 * conversion.
 */
#include "vexo/TextCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexo {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte or character it cannot convert.
Converter strictConverter(const std::string& encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    // With STOP callbacks, illegal input or an unmappable character makes ucnv_convertEx fail
    // instead of substituting. Errors from either call stay in status and are checked on return.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// Between UTF-8 and the converter's encoding, through ICU's pivot; nothing
// when the converter stops.
std::optional<std::string> convert(UConverter* target, UConverter* source, std::string_view bytes)
{
    // A first guess of twice the input plus 16 bytes. For example, 10 bytes start with a 36-byte
    // buffer.
    std::string out(bytes.size() * 2 + 16, '\0');
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        char* outStart = out.data();
        char* outEnd = out.data() + out.size();
        const char* in = bytes.data();
        ucnv_convertEx(target, source, &outStart, outEnd, &in, bytes.data() + bytes.size(), nullptr, nullptr, nullptr,
            nullptr, true, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // Doubles the buffer and converts again from the start. The resets drop the state of
            // the failed attempt, because the input pointer is rewound as well.
            out.resize(out.size() * 2);
            ucnv_reset(target);
            ucnv_reset(source);
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        // Cuts the buffer back to the bytes ICU actually wrote.
        out.resize(outStart - out.data());
        return out;
    }
}

}  // namespace

// Opened once and reset before each conversion: a file is decoded a line at a
// time, and opening converters for each of a million lines costs seconds.
struct TextCodec::Converters {
    Converter own;
    Converter utf8;
};

TextCodec::Converters& TextCodec::converters() const
{
    // A codec for an unknown encoding keeps a null converter in own. isKnown and decode rely on
    // that null.
    if (!converters_)
        converters_ = std::make_shared<Converters>(Converters { strictConverter(encoding_), strictConverter("UTF-8") });
    return *converters_;
}

TextCodec::TextCodec(std::string encoding)
    : encoding_(std::move(encoding))
{
    if (encoding_ == "UTF-16LE" || encoding_ == "UTF-16BE")
        unitWidth_ = 2;
    else if (encoding_ == "UTF-32LE" || encoding_ == "UTF-32BE")
        unitWidth_ = 4;
    // Only used by unit(). For width 1 both orders put the byte at index 0.
    bigEndian_ = encoding_.ends_with("BE");
}

bool TextCodec::isKnown() const
{
    return isUtf8() || converters().own != nullptr;
}

std::string TextCodec::unit(char ascii) const
{
    std::string out(unitWidth_, '\0');
    // For example, '\n' in UTF-16BE is a zero byte then '\n', and in UTF-16LE it is '\n' then a
    // zero byte.
    out[bigEndian_ ? unitWidth_ - 1 : 0] = ascii;
    return out;
}

std::optional<std::string> TextCodec::decode(std::string_view bytes) const
{
    if (isUtf8())
        return isValidUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    auto& [own, utf8] = converters();
    if (!own || !utf8)
        return std::nullopt;
    ucnv_reset(own.get());
    ucnv_reset(utf8.get());
    return convert(utf8.get(), own.get(), bytes);
}

std::optional<std::string> TextCodec::encode(std::string_view utf8) const
{
    // Checked before ICU so that broken UTF-8 input is refused for every target encoding.
    if (!isValidUtf8(utf8))
        return std::nullopt;
    if (isUtf8())
        return std::string(utf8);
    auto& [own, utf8Converter] = converters();
    if (!own || !utf8Converter)
        return std::nullopt;
    ucnv_reset(own.get());
    ucnv_reset(utf8Converter.get());
    return convert(own.get(), utf8Converter.get(), utf8);
}

std::string TextCodec::byteOrderMark() const
{
    if (isUtf8())
        return Utf8ByteOrderMark;
    if (unitWidth_ == 1)
        return {};
    // Writes the Utf8ByteOrderMark character in this encoding's own units.
    return *encode("\xEF\xBB\xBF");
}

bool TextCodec::isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Reads the sequence length from the lead byte's high bits (110, 1110 or 11110).
        // Continuation bytes and bytes 0xF8 and above as a lead give 0 and fail.
        int length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        // Keeps the lead byte's payload bits: 5, 4 or 3 for lengths 2, 3 and 4.
        std::uint32_t point = c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Refuses overlong forms, values past 0x10FFFF and surrogate halves. For example, C0 80
        // decodes to 0, which is below 0x80, and fails.
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace vexo
