#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Finds the encoding of a plain text or CSV file. A byte order mark says it
// outright; text that is valid UTF-8 is UTF-8; UTF-16 and UTF-32 without a
// mark are told by where their zero bytes fall; anything else is named by
// uchardet, whose language models tell the legacy encodings apart. A file
// that mixes UTF-8 with another encoding, or holds zero bytes in an 8-bit
// encoding, cannot be told with confidence: the guess is then only for
// showing it.
class EncodingDetector {
public:
    struct Detection {
        std::string encoding = "UTF-8";  // a name ICU's converters know
        std::size_t byteOrderMarkLength = 0;
        bool confident = true;
        bool operator==(const Detection&) const = default;
    };

    static Detection detect(std::string_view bytes);
};

}  // namespace vexo
