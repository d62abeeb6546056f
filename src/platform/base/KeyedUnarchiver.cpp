#include "platform/base/KeyedUnarchiver.h"

#include "platform/base/Base64.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

using Kind = KeyedArchiveDocument::Kind;
using Value = KeyedArchiveDocument::Value;

constexpr std::string_view ArchiverName = "OrvantaKeyedArchive";
constexpr std::uint64_t ArchiveVersion = 1;
// Far deeper than any archive we write; keeps hostile input from exhausting the stack.
constexpr int MaxObjectDepth = 64;
constexpr int MaxJsonNesting = 4 * MaxObjectDepth + 16;

struct Registry {
    std::mutex mutex;
    std::map<std::string, KeyedUnarchiver::Decoder, std::less<>> decoders;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

struct KeyedUnarchiver::Session {
    explicit Session(KeyedArchiveDocument&& parsed)
        : document(std::move(parsed))
    {
    }

    // Looks each class up in the registry once per archive; an empty decoder
    // stands for a class that is not registered.
    const Decoder& decoderFor(std::string_view className)
    {
        auto found = decoders.find(className);
        if (found != decoders.end())
            return found->second;
        Decoder decoder;
        {
            auto& shared = registry();
            std::lock_guard lock(shared.mutex);
            auto registered = shared.decoders.find(className);
            if (registered != shared.decoders.end())
                decoder = registered->second;
        }
        return decoders.emplace(className, std::move(decoder)).first->second;
    }

    const Value* member(const Value& object, std::string_view key) const { return document.find(object, key); }
    const Value* member(const Value& object, std::string_view key, std::uint32_t& cursor) const
    {
        return document.find(object, key, cursor);
    }

    KeyedArchiveDocument document;
    std::unordered_map<std::string_view, Decoder> decoders;
};

namespace {

// The archive's root value, or nothing when the bytes are not an archive of ours.
const Value* archiveRoot(const KeyedArchiveDocument& document)
{
    const Value& archive = document.root();
    auto archiver = document.find(archive, "$archiver");
    auto version = document.find(archive, "$version");
    if (!archiver || archiver->kind != Kind::String || archiver->string() != ArchiverName || !version
        || version->kind != Kind::Unsigned || version->unsignedInteger != ArchiveVersion)
        return nullptr;
    return document.find(archive, "$root");
}

// The single tagged member of {"$tag": value}, or nullptr.
const Value* tagged(const KeyedArchiveDocument& document, const Value& value, std::string_view tag)
{
    if (value.kind != Kind::Object || value.count != 1)
        return nullptr;
    return document.find(value, tag);
}

// A string value: JSON text, or the bytes of {"$bytes": base64}.
std::optional<std::string> stringValue(const KeyedArchiveDocument& document, const Value& value)
{
    if (value.kind == Kind::String)
        return std::string(value.string());
    auto encoded = tagged(document, value, "$bytes");
    if (!encoded || encoded->kind != Kind::String)
        return std::nullopt;
    auto bytes = Base64::decode(std::string(encoded->string()));
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

void KeyedUnarchiver::registerClass(const std::string& className, Decoder decoder)
{
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.decoders[className] = std::move(decoder);
}

void KeyedUnarchiver::unregisterClass(const std::string& className)
{
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.decoders.erase(className);
}

KeyedUnarchiver::KeyedUnarchiver(Session& session, const Value& values, int depth)
    : session_(session)
    , values_(values)
    , depth_(depth)
{
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeValue(Session& session, const Value& value, int depth)
{
    if (depth > MaxObjectDepth || value.kind != Kind::Object)
        return nullptr;
    auto className = session.member(value, "$class");
    if (!className || className->kind != Kind::String)
        return nullptr;
    const auto& decoder = session.decoderFor(className->string());
    if (!decoder)
        return nullptr;
    try {
        KeyedUnarchiver coder(session, value, depth);
        auto object = decoder(coder);
        return coder.hasFailed() ? nullptr : object;
    } catch (...) {
        // A decoder that throws yields no object; nothing escapes unarchiving.
        return nullptr;
    }
}

std::optional<KeyedUnarchiver::Objects> KeyedUnarchiver::decodeArray(Session& session, const Value& value, int depth)
{
    if (value.kind != Kind::Array)
        return std::nullopt;
    Objects objects;
    objects.reserve(value.count);
    for (const auto& element : session.document.members(value)) {
        if (auto object = decodeValue(session, element.value, depth + 1))
            objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveRootObject(const std::vector<std::uint8_t>& data)
{
    try {
        auto document = KeyedArchiveDocument::parse(data, MaxJsonNesting);
        if (!document)
            return nullptr;
        Session session(std::move(*document));
        auto root = archiveRoot(session.document);
        return root ? decodeValue(session, *root, 0) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::unarchiveRootArray(
    const std::vector<std::uint8_t>& data)
{
    try {
        auto document = KeyedArchiveDocument::parse(data, MaxJsonNesting);
        if (!document)
            return std::nullopt;
        Session session(std::move(*document));
        auto root = archiveRoot(session.document);
        if (!root)
            return std::nullopt;
        return decodeArray(session, *root, 0);
    } catch (...) {
        return std::nullopt;
    }
}

// The object's own keys that begin with "$" were written with one more "$".
const Value* KeyedUnarchiver::find(const std::string& key) const
{
    if (!key.empty() && key[0] == '$')
        return session_.member(values_, "$" + key, cursor_);
    return session_.member(values_, key, cursor_);
}

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const
{
    return find(key) != nullptr;
}

std::optional<std::string> KeyedUnarchiver::decodeString(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto text = stringValue(session_.document, *value);
    if (!text)
        failed_ = true;
    return text;
}

bool KeyedUnarchiver::decodeBool(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return false;
    if (value->kind != Kind::Boolean) {
        failed_ = true;
        return false;
    }
    return value->boolean;
}

std::int64_t KeyedUnarchiver::decodeInt64(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return 0;
    if (value->kind == Kind::Integer)
        return value->integer;
    if (value->kind == Kind::Unsigned && value->unsignedInteger <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(value->unsignedInteger);
    failed_ = true;
    return 0;
}

double KeyedUnarchiver::decodeDouble(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return 0;
    if (value->isNumber())
        return value->asDouble();
    if (auto nonFinite = tagged(session_.document, *value, "$double"); nonFinite && nonFinite->kind == Kind::String) {
        auto text = nonFinite->string();
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<double>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    failed_ = true;
    return 0;
}

std::optional<Date> KeyedUnarchiver::decodeDate(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto seconds = tagged(session_.document, *value, "$date");
    if (!seconds || !seconds->isNumber() || !std::isfinite(seconds->asDouble())) {
        failed_ = true;
        return std::nullopt;
    }
    return Date::fromSecondsSince1970(seconds->asDouble());
}

std::optional<std::vector<std::uint8_t>> KeyedUnarchiver::decodeData(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto text = tagged(session_.document, *value, "$data");
    std::optional<std::vector<std::uint8_t>> bytes;
    if (text && text->kind == Kind::String)
        bytes = Base64::decode(std::string(text->string()));
    if (!bytes)
        failed_ = true;
    return bytes;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(const std::string& key)
{
    auto value = find(key);
    return value ? decodeValue(session_, *value, depth_ + 1) : nullptr;
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::decodeObjects(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto objects = decodeArray(session_, *value, depth_);
    if (!objects)
        failed_ = true;
    return objects;
}

std::optional<std::vector<std::string>> KeyedUnarchiver::decodeStrings(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    if (value->kind != Kind::Array) {
        failed_ = true;
        return std::nullopt;
    }
    std::vector<std::string> strings;
    strings.reserve(value->count);
    for (const auto& element : session_.document.members(*value)) {
        auto text = stringValue(session_.document, element.value);
        if (!text) {
            failed_ = true;
            return std::nullopt;
        }
        strings.push_back(std::move(*text));
    }
    return strings;
}

}  // namespace platform
