#include "platform/base/KeyedArchiver.h"

#include "platform/base/Base64.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace platform {

namespace {

constexpr const char* ArchiverName = "OrvantaKeyedArchive";
constexpr int ArchiveVersion = 1;

}  // namespace

KeyedArchiver::KeyedArchiver(nlohmann::json& values)
    : values_(values)
{
}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeInto(nlohmann::json& out, const Archivable& object)
{
    out = nlohmann::json::object();
    out["$class"] = object.className();
    auto& values = out["$values"] = nlohmann::json::object();
    KeyedArchiver coder(values);
    object.encodeWithCoder(coder);
}

std::vector<std::uint8_t> KeyedArchiver::finish(nlohmann::json&& root)
{
    nlohmann::json archive = {
        { "$archiver", ArchiverName },
        { "$version", ArchiveVersion },
        { "$root", std::move(root) },
    };
    // Strings that are not valid UTF-8 are written with replacement characters
    // rather than failing the whole archive.
    std::string text = archive.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootObject(const Archivable& root)
{
    nlohmann::json value;
    encodeInto(value, root);
    return finish(std::move(value));
}

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootArray(const std::vector<std::shared_ptr<Archivable>>& roots)
{
    nlohmann::json array = nlohmann::json::array();
    array.get_ref<nlohmann::json::array_t&>().reserve(roots.size());
    for (const auto& object : roots) {
        if (!object)
            continue;
        encodeInto(array.emplace_back(), *object);
    }
    return finish(std::move(array));
}

void KeyedArchiver::encodeString(const std::string& key, const std::string& value)
{
    values_[key] = value;
}

void KeyedArchiver::encodeString(const std::string& key, const std::optional<std::string>& value)
{
    if (value)
        values_[key] = *value;
}

void KeyedArchiver::encodeBool(const std::string& key, bool value)
{
    values_[key] = value;
}

void KeyedArchiver::encodeInt64(const std::string& key, std::int64_t value)
{
    values_[key] = value;
}

void KeyedArchiver::encodeDouble(const std::string& key, double value)
{
    if (std::isnan(value))
        values_[key] = { { "$double", "nan" } };
    else if (std::isinf(value))
        values_[key] = { { "$double", value > 0 ? "inf" : "-inf" } };
    else
        values_[key] = value;
}

void KeyedArchiver::encodeDate(const std::string& key, const Date& value)
{
    values_[key] = { { "$date", value.secondsSince1970() } };
}

void KeyedArchiver::encodeDate(const std::string& key, const std::optional<Date>& value)
{
    if (value)
        encodeDate(key, *value);
}

void KeyedArchiver::encodeData(const std::string& key, const std::vector<std::uint8_t>& value)
{
    values_[key] = { { "$data", Base64::encode(value) } };
}

void KeyedArchiver::encodeObject(const std::string& key, const Archivable* object)
{
    if (object)
        encodeInto(values_[key], *object);
}

void KeyedArchiver::encodeObjects(const std::string& key, const std::vector<std::shared_ptr<Archivable>>& objects)
{
    auto& array = values_[key] = nlohmann::json::array();
    for (const auto& object : objects) {
        if (object)
            encodeInto(array.emplace_back(), *object);
    }
}

void KeyedArchiver::encodeStrings(const std::string& key, const std::vector<std::string>& values)
{
    values_[key] = values;
}

}  // namespace platform
