#include "platform/base/KeyedArchiveDocument.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

using Byte = unsigned char;

// Where a scan through a string must stop and look: the closing quote, an
// escape, a control character (not allowed raw) or a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> StringStops = [] {
    std::array<bool, 256> stops {};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = true;
    for (int c = 0x80; c < 0x100; ++c)
        stops[c] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

bool isDigit(Byte c)
{
    return c >= '0' && c <= '9';
}

int hexValue(Byte c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char* appendUtf8(char* out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        *out++ = char(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = char(0xC0 | (codePoint >> 6));
        *out++ = char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = char(0xE0 | (codePoint >> 12));
        *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = char(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = char(0xF0 | (codePoint >> 18));
        *out++ = char(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = char(0x80 | (codePoint & 0x3F));
    }
    return out;
}

}  // namespace

std::size_t KeyedArchiveDocument::utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    Byte lead = p[0];
    std::size_t length = 0;
    Byte low = 0x80;
    Byte high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (std::size_t(end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

std::size_t KeyedArchiveDocument::plainStringLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* begin = p;
#if defined(__SSE2__)
    // Sixteen bytes at a time. A signed compare below 0x20 also catches every
    // byte from 0x80 up, which is just the set wanted.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
            _mm_cmplt_epi8(chunk, space));
        if (int mask = _mm_movemask_epi8(special))
            return std::size_t(p - begin) + std::size_t(__builtin_ctz(unsigned(mask)));
        p += 16;
    }
#endif
    while (p != end && !StringStops[*p])
        ++p;
    return std::size_t(p - begin);
}

double KeyedArchiveDocument::Value::asDouble() const
{
    switch (kind) {
    case Kind::Integer:
        return double(integer);
    case Kind::Unsigned:
        return double(unsignedInteger);
    case Kind::Double:
        return number;
    default:
        return 0;
    }
}

const KeyedArchiveDocument::Value* KeyedArchiveDocument::find(const Value& object, std::string_view key) const
{
    if (object.kind != Kind::Object)
        return nullptr;
    std::uint8_t tag = keyTag(key);
    const Value* found = nullptr;
    for (const auto& member : members(object)) {
        if (member.value.keyTag == tag && member.key == key) {
            found = &member.value;
            if (object.boolean)
                break;
        }
    }
    return found;
}

const KeyedArchiveDocument::Value* KeyedArchiveDocument::find(
    const Value& object, std::string_view key, std::uint32_t& cursor) const
{
    if (object.kind != Kind::Object || !object.boolean)
        return find(object, key);
    auto [first, end] = object.contents;
    if (cursor < first || cursor >= end)
        cursor = first;
    std::uint8_t tag = keyTag(key);
    // From the cursor to the end, then from the start up to the cursor.
    for (std::uint32_t stop : { end, cursor }) {
        for (std::uint32_t index = stop == end ? cursor : first; index != stop;) {
            const Member& member = table_[index];
            index = member.value.isContainer() ? member.value.contents.end : index + 1;
            if (member.value.keyTag == tag && member.key == key) {
                cursor = index;
                return &member.value;
            }
        }
    }
    return nullptr;
}

// A recursive-descent parser, its recursion bounded by the nesting limit. Each
// value is appended to the table where it starts; a container is completed
// when it closes.
class KeyedArchiveDocument::Parser {
public:
    Parser(KeyedArchiveDocument& document, std::span<const std::uint8_t> bytes, int maxNesting)
        : document_(document)
        , table_(document.table_)
        , start_(bytes.data())
        , p_(bytes.data())
        , end_(bytes.data() + bytes.size())
        , maxNesting_(maxNesting)
    {
    }

    bool run()
    {
        skipSpace();
        if (!parseMember({}))
            return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool expect(Byte c)
    {
        skipSpace();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    bool literal(const char* word, std::size_t length)
    {
        if (std::size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
            return false;
        p_ += length;
        return true;
    }

    bool parseMember(std::string_view key)
    {
        if (p_ == end_)
            return false;
        auto slot = std::uint32_t(table_.size());
        Member& member = table_.emplace_back();
        member.key = key;
        member.value.keyTag = keyTag(key);
        switch (*p_) {
        case '{':
            return parseContainer(slot, Kind::Object, '}');
        case '[':
            return parseContainer(slot, Kind::Array, ']');
        default:
            return parseScalar(member.value);
        }
    }

    bool parseScalar(Value& value)
    {
        switch (*p_) {
        case '"':
            value.kind = Kind::String;
            return parseString(value.text, value.count);
        case 't':
            value.kind = Kind::Boolean;
            value.boolean = true;
            return literal("true", 4);
        case 'f':
            value.kind = Kind::Boolean;
            value.boolean = false;
            return literal("false", 5);
        case 'n':
            value.kind = Kind::Null;
            return literal("null", 4);
        default:
            return parseNumber(value);
        }
    }

    // The table grows while the contents are parsed, so the container is found
    // again by its slot when it closes.
    bool parseContainer(std::uint32_t slot, Kind kind, Byte close)
    {
        if (++depth_ > maxNesting_)
            return false;
        ++p_;
        std::uint32_t count = 0;
        // Whether the object's keys are known to be distinct, which lets a look-up
        // stop at the first match. Objects of more keys than are checked here
        // count as possibly repeating one.
        constexpr std::uint32_t CheckedKeys = 16;
        bool distinctKeys = true;
        std::uint8_t tags[CheckedKeys];
        std::uint32_t slots[CheckedKeys];
        skipSpace();
        if (p_ != end_ && *p_ == close) {
            ++p_;
        } else {
            for (;;) {
                std::string_view key;
                if (kind == Kind::Object) {
                    skipSpace();
                    if (p_ == end_ || *p_ != '"')
                        return false;
                    const char* text = nullptr;
                    std::uint32_t length = 0;
                    if (!parseString(text, length) || !expect(':'))
                        return false;
                    key = std::string_view(text, length);
                    if (count < CheckedKeys) {
                        tags[count] = keyTag(key);
                        slots[count] = std::uint32_t(table_.size());
                        for (std::uint32_t i = 0; i < count && distinctKeys; ++i) {
                            if (tags[i] == tags[count] && table_[slots[i]].key == key)
                                distinctKeys = false;
                        }
                    } else {
                        distinctKeys = false;
                    }
                }
                skipSpace();
                if (!parseMember(key))
                    return false;
                ++count;
                skipSpace();
                if (p_ == end_)
                    return false;
                Byte next = *p_++;
                if (next == close)
                    break;
                if (next != ',')
                    return false;
            }
        }
        Value& value = table_[slot].value;
        value.kind = kind;
        value.boolean = kind == Kind::Object && distinctKeys;
        value.count = count;
        value.contents = { slot + 1, std::uint32_t(table_.size()) };
        --depth_;
        return true;
    }

    // At the opening quote. A string without escapes stays where it is in the
    // bytes; one with escapes is decoded into the document's own buffer.
    bool parseString(const char*& text, std::uint32_t& length)
    {
        const Byte* begin = ++p_;
        for (;;) {
            p_ += plainStringLength(p_, end_);
            if (p_ == end_)
                return false;
            Byte c = *p_;
            if (c == '"') {
                text = reinterpret_cast<const char*>(begin);
                length = std::uint32_t(p_ - begin);
                ++p_;
                return true;
            }
            if (c == '\\')
                return parseEscapedString(begin, text, length);
            if (c < 0x20)
                return false;
            std::size_t sequence = utf8SequenceLength(p_, end_);
            if (sequence == 0)
                return false;
            p_ += sequence;
        }
    }

    // At the first backslash of the string that began at begin. Decoding never
    // makes a string longer, so a buffer the size of all the bytes holds every
    // decoded string at once.
    bool parseEscapedString(const Byte* begin, const char*& text, std::uint32_t& length)
    {
        if (!document_.unescaped_)
            document_.unescaped_ = std::make_unique_for_overwrite<char[]>(std::size_t(end_ - start_));
        char* const out = document_.unescaped_.get() + unescapedUsed_;
        char* cursor = out;
        std::memcpy(cursor, begin, std::size_t(p_ - begin));
        cursor += p_ - begin;
        for (;;) {
            const Byte* run = p_;
            p_ += plainStringLength(p_, end_);
            std::memcpy(cursor, run, std::size_t(p_ - run));
            cursor += p_ - run;
            if (p_ == end_)
                return false;
            Byte c = *p_;
            if (c == '"') {
                ++p_;
                break;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                std::size_t sequence = utf8SequenceLength(p_, end_);
                if (sequence == 0)
                    return false;
                std::memcpy(cursor, p_, sequence);
                cursor += sequence;
                p_ += sequence;
                continue;
            }
            if (++p_ == end_)
                return false;
            switch (*p_++) {
            case '"':
                *cursor++ = '"';
                break;
            case '\\':
                *cursor++ = '\\';
                break;
            case '/':
                *cursor++ = '/';
                break;
            case 'b':
                *cursor++ = '\b';
                break;
            case 'f':
                *cursor++ = '\f';
                break;
            case 'n':
                *cursor++ = '\n';
                break;
            case 'r':
                *cursor++ = '\r';
                break;
            case 't':
                *cursor++ = '\t';
                break;
            case 'u': {
                std::uint32_t codePoint = 0;
                if (!parseHex4(codePoint))
                    return false;
                if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
                    return false;  // a low surrogate on its own
                if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!literal("\\u", 2) || !parseHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                }
                cursor = appendUtf8(cursor, codePoint);
                break;
            }
            default:
                return false;
            }
        }
        text = out;
        length = std::uint32_t(cursor - out);
        unescapedUsed_ += length;
        return true;
    }

    bool parseHex4(std::uint32_t& value)
    {
        if (end_ - p_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            int digit = hexValue(*p_++);
            if (digit < 0)
                return false;
            value = value * 16 + std::uint32_t(digit);
        }
        return true;
    }

    // Whole numbers that fit stay exact (Unsigned, or Integer when negative);
    // the rest are doubles. A number beyond the range of a double, too large or
    // too small, fails the parse (the archiver never writes one).
    bool parseNumber(Value& value)
    {
        const Byte* begin = p_;
        bool negative = false;
        if (*p_ == '-') {
            negative = true;
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_))
            return false;
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (*p_ == '0') {
            ++p_;
        } else {
            for (; p_ != end_ && isDigit(*p_); ++p_) {
                unsigned digit = unsigned(*p_ - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
            }
        }
        // A decimal of at most 53 bits of digits and 22 places is exactly
        // digits / 10^places, rounded once by the division, so it needs no
        // general conversion (the usual fast path of decimal parsing).
        constexpr std::uint64_t ExactLimit = std::uint64_t(1) << 53;
        constexpr double PowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
            1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
        std::uint64_t digits = magnitude;
        int places = 0;
        bool exact = !overflow && magnitude < ExactLimit;
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            if (++p_ == end_ || !isDigit(*p_))
                return false;
            for (; p_ != end_ && isDigit(*p_); ++p_) {
                if (exact) {
                    digits = digits * 10 + unsigned(*p_ - '0');
                    exact = digits < ExactLimit && ++places <= 22;
                }
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            exact = false;
            if (++p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || !isDigit(*p_))
                return false;
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        }
        constexpr std::uint64_t MostNegative = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
        if (whole && !overflow && !negative) {
            value.kind = Kind::Unsigned;
            value.unsignedInteger = magnitude;
            return true;
        }
        if (whole && !overflow && magnitude <= MostNegative) {
            value.kind = Kind::Integer;
            value.integer = magnitude == MostNegative ? std::numeric_limits<std::int64_t>::min()
                                                      : -std::int64_t(magnitude);
            return true;
        }
        if (!whole && exact) {
            double number = double(digits) / PowersOfTen[places];
            value.kind = Kind::Double;
            value.number = negative ? -number : number;
            return true;
        }
        auto first = reinterpret_cast<const char*>(begin);
        auto last = reinterpret_cast<const char*>(p_);
        double number = 0;
        auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last)
            return false;
        value.kind = Kind::Double;
        value.number = number;
        return true;
    }

    KeyedArchiveDocument& document_;
    std::vector<Member>& table_;
    const Byte* start_;
    const Byte* p_;
    const Byte* end_;
    int maxNesting_;
    int depth_ = 0;
    std::size_t unescapedUsed_ = 0;
};

std::optional<KeyedArchiveDocument> KeyedArchiveDocument::parse(std::span<const std::uint8_t> bytes, int maxNesting)
{
    // Lengths and indexes are 32-bit.
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    std::optional<KeyedArchiveDocument> document(std::in_place);
    // Room for as many values as an archive of ours usually holds; the table
    // grows past that.
    document->table_.reserve(bytes.size() / 16 + 16);
    Parser parser(*document, bytes, maxNesting);
    if (!parser.run())
        return std::nullopt;
    return document;
}

}  // namespace platform
