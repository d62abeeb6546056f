#include "platform/base/KeyedUnarchiver.h"

#include "platform/base/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace platform {

namespace {

constexpr const char* ArchiverName = "OrvantaKeyedArchive";
constexpr int ArchiveVersion = 1;
// Far deeper than any archive we write; keeps hostile input from exhausting the stack.
constexpr int MaxObjectDepth = 64;
constexpr int MaxJsonNesting = 4 * MaxObjectDepth + 16;

struct Registry {
    std::mutex mutex;
    std::map<std::string, KeyedUnarchiver::Decoder> decoders;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

KeyedUnarchiver::Decoder decoderFor(const std::string& className)
{
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = shared.decoders.find(className);
    return found == shared.decoders.end() ? KeyedUnarchiver::Decoder() : found->second;
}

// The JSON parser itself copes with any nesting, but the values it builds are
// walked recursively; refuse absurd nesting before parsing.
bool nestingWithinLimit(const std::vector<std::uint8_t>& data)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::uint8_t c : data) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > MaxJsonNesting)
                return false;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

// The archive's root value, or nothing when the bytes are not an archive of ours.
std::optional<nlohmann::json> parseArchive(const std::vector<std::uint8_t>& data)
{
    if (!nestingWithinLimit(data))
        return std::nullopt;
    auto archive = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (archive.is_discarded() || !archive.is_object())
        return std::nullopt;
    auto archiver = archive.find("$archiver");
    auto version = archive.find("$version");
    auto root = archive.find("$root");
    if (archiver == archive.end() || *archiver != ArchiverName || version == archive.end()
        || !version->is_number_integer() || *version != ArchiveVersion || root == archive.end())
        return std::nullopt;
    return std::move(*root);
}

// The single tagged member of {"$tag": value}, or nullptr.
const nlohmann::json* tagged(const nlohmann::json& value, const char* tag)
{
    if (!value.is_object() || value.size() != 1)
        return nullptr;
    auto found = value.find(tag);
    return found == value.end() ? nullptr : &*found;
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

KeyedUnarchiver::KeyedUnarchiver(const nlohmann::json& values, int depth)
    : values_(values)
    , depth_(depth)
{
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeValue(const nlohmann::json& value, int depth)
{
    if (depth > MaxObjectDepth || !value.is_object())
        return nullptr;
    auto className = value.find("$class");
    auto values = value.find("$values");
    if (className == value.end() || !className->is_string() || values == value.end() || !values->is_object())
        return nullptr;
    auto decoder = decoderFor(className->get_ref<const std::string&>());
    if (!decoder)
        return nullptr;
    try {
        KeyedUnarchiver coder(*values, depth);
        auto object = decoder(coder);
        return coder.hasFailed() ? nullptr : object;
    } catch (...) {
        // A decoder that throws yields no object; nothing escapes unarchiving.
        return nullptr;
    }
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::decodeArray(
    const nlohmann::json& value, int depth)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::shared_ptr<Archivable>> objects;
    objects.reserve(value.size());
    for (const auto& element : value) {
        if (auto object = decodeValue(element, depth + 1))
            objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveRootObject(const std::vector<std::uint8_t>& data)
{
    try {
        auto root = parseArchive(data);
        return root ? decodeValue(*root, 0) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::unarchiveRootArray(
    const std::vector<std::uint8_t>& data)
{
    try {
        auto root = parseArchive(data);
        if (!root)
            return std::nullopt;
        return decodeArray(*root, 0);
    } catch (...) {
        return std::nullopt;
    }
}

const nlohmann::json* KeyedUnarchiver::find(const std::string& key) const
{
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &*found;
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
    if (!value->is_string()) {
        failed_ = true;
        return std::nullopt;
    }
    return value->get<std::string>();
}

bool KeyedUnarchiver::decodeBool(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return false;
    if (!value->is_boolean()) {
        failed_ = true;
        return false;
    }
    return value->get<bool>();
}

std::int64_t KeyedUnarchiver::decodeInt64(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return 0;
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(number);
    } else if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    failed_ = true;
    return 0;
}

double KeyedUnarchiver::decodeDouble(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (auto nonFinite = tagged(*value, "$double"); nonFinite && nonFinite->is_string()) {
        const auto& text = nonFinite->get_ref<const std::string&>();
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
    auto seconds = tagged(*value, "$date");
    if (!seconds || !seconds->is_number() || !std::isfinite(seconds->get<double>())) {
        failed_ = true;
        return std::nullopt;
    }
    return Date::fromSecondsSince1970(seconds->get<double>());
}

std::optional<std::vector<std::uint8_t>> KeyedUnarchiver::decodeData(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto text = tagged(*value, "$data");
    std::optional<std::vector<std::uint8_t>> bytes;
    if (text && text->is_string())
        bytes = Base64::decode(text->get_ref<const std::string&>());
    if (!bytes)
        failed_ = true;
    return bytes;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(const std::string& key)
{
    auto value = find(key);
    return value ? decodeValue(*value, depth_ + 1) : nullptr;
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::decodeObjects(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    auto objects = decodeArray(*value, depth_);
    if (!objects)
        failed_ = true;
    return objects;
}

std::optional<std::vector<std::string>> KeyedUnarchiver::decodeStrings(const std::string& key)
{
    auto value = find(key);
    if (!value)
        return std::nullopt;
    std::vector<std::string> strings;
    if (value->is_array()) {
        for (const auto& element : *value) {
            if (!element.is_string()) {
                failed_ = true;
                return std::nullopt;
            }
            strings.push_back(element.get<std::string>());
        }
        return strings;
    }
    failed_ = true;
    return std::nullopt;
}

}  // namespace platform
