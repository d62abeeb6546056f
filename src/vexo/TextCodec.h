#pragma once

#include <optional>
#include <string>

namespace vexo {

// The encodings a plain text or CSV file is read and written back in: UTF-8,
// with or without a byte order mark, UTF-16 announced by its byte order mark,
// and Windows-1252 for anything else that is not valid UTF-8 (the usual export
// of older spreadsheet programs). Windows-1252's five unassigned bytes stand
// for the control characters of the same number, so every byte string decodes
// and encodes back to itself.
class TextCodec {
public:
    enum class Encoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

    struct Decoded {
        std::string utf8;
        Encoding encoding = Encoding::Utf8;
        bool byteOrderMark = false;
    };

    // Nothing for a file that announces UTF-32 with its byte order mark, or
    // UTF-16 and is not: such files are left to the office as they are.
    static std::optional<Decoded> decode(const std::string& bytes);

    // The text in the encoding, with a byte order mark when asked (UTF-16
    // always has one). Text that Windows-1252 cannot hold is written as UTF-8
    // with a byte order mark, so nothing typed is lost and the file still says
    // what it is.
    static std::string encode(const std::string& utf8, Encoding encoding, bool byteOrderMark);

    static bool isValidUtf8(const std::string& bytes);
    static std::string decodeWindows1252(const std::string& bytes);
    // Nothing when a character has no Windows-1252 byte.
    static std::optional<std::string> encodeWindows1252(const std::string& utf8);

    static constexpr const char* Utf8ByteOrderMark = "\xEF\xBB\xBF";
};

}  // namespace vexo
