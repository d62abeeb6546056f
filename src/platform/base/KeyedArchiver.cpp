#include "platform/base/KeyedArchiver.h"

#include "platform/base/Base64.h"
#include "platform/base/KeyedArchiveDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

constexpr std::string_view ArchiveStart = R"({"$archiver":"OrvantaKeyedArchive","$version":1,"$root":)";

}  // namespace

// A byte vector kept larger than the text in it, so that appending is a copy
// with one comparison; the bytes past the text are cut off when it is taken.
class KeyedArchiver::Output {
public:
    explicit Output(std::size_t expected)
        : bytes_(expected)
    {
    }

    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(const void* data, std::size_t size)
    {
        if (bytes_.size() - used_ < size)
            grow(size);
        std::memcpy(bytes_.data() + used_, data, size);
        used_ += size;
    }
    void put(char c)
    {
        if (used_ == bytes_.size())
            grow(1);
        bytes_[used_++] = std::uint8_t(c);
    }

    // A JSON string. Text that is not valid UTF-8 is written with replacement
    // characters, or with Refuse not at all (the answer is then false).
    enum class InvalidUtf8 { Replace, Refuse };
    bool appendString(std::string_view text, InvalidUtf8 invalid = InvalidUtf8::Replace);
    // A string value: JSON text when it is valid UTF-8, otherwise its bytes as
    // {"$bytes": base64}, so that any byte string comes back as it was.
    void appendStringValue(std::string_view text);
    void appendInt64(std::int64_t value);
    // Finite doubles only.
    void appendDouble(double value);

    std::vector<std::uint8_t> take() &&
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    void grow(std::size_t size) { bytes_.resize(std::max(bytes_.size() * 2, used_ + size)); }

    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
};

bool KeyedArchiver::Output::appendString(std::string_view text, InvalidUtf8 invalid)
{
    static constexpr char Hex[] = "0123456789abcdef";
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    std::size_t start = used_;
    put('"');
    while (p != end) {
        std::size_t plain = KeyedArchiveDocument::plainStringLength(p, end);
        append(p, plain);
        p += plain;
        if (p == end)
            break;
        unsigned char c = *p;
        if (c >= 0x80) {
            if (std::size_t sequence = KeyedArchiveDocument::utf8SequenceLength(p, end)) {
                append(p, sequence);
                p += sequence;
            } else if (invalid == InvalidUtf8::Refuse) {
                used_ = start;
                return false;
            } else {
                append("\xEF\xBF\xBD");  // U+FFFD REPLACEMENT CHARACTER
                ++p;
            }
            continue;
        }
        ++p;
        switch (c) {
        case '"':
            append("\\\"");
            break;
        case '\\':
            append("\\\\");
            break;
        case '\n':
            append("\\n");
            break;
        case '\r':
            append("\\r");
            break;
        case '\t':
            append("\\t");
            break;
        case '\b':
            append("\\b");
            break;
        case '\f':
            append("\\f");
            break;
        default: {
            const char escaped[] = { '\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xF] };
            append(escaped, sizeof escaped);
        }
        }
    }
    put('"');
    return true;
}

void KeyedArchiver::Output::appendStringValue(std::string_view text)
{
    if (appendString(text, InvalidUtf8::Refuse))
        return;
    append(R"({"$bytes":")");
    append(Base64::encode(std::vector<std::uint8_t>(text.begin(), text.end())));
    append(R"("})");
}

void KeyedArchiver::Output::appendInt64(std::int64_t value)
{
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 24 characters hold any int64
    append(buffer, std::size_t(end - buffer));
}

// The shortest text that reads back as the same double, with ".0" added to a
// whole number so that it reads back as a double and not an integer.
void KeyedArchiver::Output::appendDouble(double value)
{
    char buffer[40];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 40 characters hold any finite double in its shortest form
    bool whole = true;
    for (const char* c = buffer; c != end; ++c) {
        if (*c == '.' || *c == 'e')
            whole = false;
    }
    append(buffer, std::size_t(end - buffer));
    if (whole)
        append(".0");
}

KeyedArchiver::KeyedArchiver(Output& out)
    : out_(out)
{
}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeInto(Output& out, const Archivable& object)
{
    out.append(R"({"$class":)");
    out.appendString(object.className());
    KeyedArchiver coder(out);
    object.encodeWithCoder(coder);
    out.put('}');
}

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootObject(const Archivable& root)
{
    Output out(1024);
    out.append(ArchiveStart);
    encodeInto(out, root);
    out.put('}');
    return std::move(out).take();
}

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootArray(const std::vector<std::shared_ptr<Archivable>>& roots)
{
    // Room for records of a few hundred bytes; the output grows past that.
    Output out(1024 + 384 * roots.size());
    out.append(ArchiveStart);
    out.put('[');
    bool first = true;
    for (const auto& object : roots) {
        if (!object)
            continue;
        if (!first)
            out.put(',');
        first = false;
        encodeInto(out, *object);
    }
    out.append("]}");
    return std::move(out).take();
}

// Every key follows "$class" or another key, so each one starts with a comma.
void KeyedArchiver::writeKey(const std::string& key)
{
    out_.put(',');
    if (!key.empty() && key[0] == '$')
        out_.appendString("$" + key);
    else
        out_.appendString(key);
    out_.put(':');
}

void KeyedArchiver::encodeString(const std::string& key, const std::string& value)
{
    writeKey(key);
    out_.appendStringValue(value);
}

void KeyedArchiver::encodeString(const std::string& key, const std::optional<std::string>& value)
{
    if (value)
        encodeString(key, *value);
}

void KeyedArchiver::encodeBool(const std::string& key, bool value)
{
    writeKey(key);
    out_.append(value ? std::string_view("true") : std::string_view("false"));
}

void KeyedArchiver::encodeInt64(const std::string& key, std::int64_t value)
{
    writeKey(key);
    out_.appendInt64(value);
}

void KeyedArchiver::encodeDouble(const std::string& key, double value)
{
    writeKey(key);
    if (std::isnan(value))
        out_.append(R"({"$double":"nan"})");
    else if (std::isinf(value))
        out_.append(value > 0 ? R"({"$double":"inf"})" : R"({"$double":"-inf"})");
    else
        out_.appendDouble(value);
}

void KeyedArchiver::encodeDate(const std::string& key, const Date& value)
{
    writeKey(key);
    out_.append(R"({"$date":)");
    // A date that is no finite number of seconds is written as null and does not
    // read back.
    if (std::isfinite(value.secondsSince1970()))
        out_.appendDouble(value.secondsSince1970());
    else
        out_.append("null");
    out_.put('}');
}

void KeyedArchiver::encodeDate(const std::string& key, const std::optional<Date>& value)
{
    if (value)
        encodeDate(key, *value);
}

void KeyedArchiver::encodeData(const std::string& key, const std::vector<std::uint8_t>& value)
{
    writeKey(key);
    out_.append(R"({"$data":")");
    out_.append(Base64::encode(value));
    out_.append(R"("})");
}

void KeyedArchiver::encodeObject(const std::string& key, const Archivable* object)
{
    if (!object)
        return;
    writeKey(key);
    encodeInto(out_, *object);
}

void KeyedArchiver::encodeObjects(const std::string& key, const std::vector<std::shared_ptr<Archivable>>& objects)
{
    writeKey(key);
    out_.put('[');
    bool first = true;
    for (const auto& object : objects) {
        if (!object)
            continue;
        if (!first)
            out_.put(',');
        first = false;
        encodeInto(out_, *object);
    }
    out_.put(']');
}

void KeyedArchiver::encodeStrings(const std::string& key, const std::vector<std::string>& values)
{
    writeKey(key);
    out_.put('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out_.put(',');
        out_.appendStringValue(values[i]);
    }
    out_.put(']');
}

}  // namespace platform
