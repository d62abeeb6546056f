#include "services/google/GoogleDriveTypes.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace services::google {

namespace {

std::optional<std::string> stringField(const nlohmann::json& json, const char* name)
{
    auto found = json.find(name);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// RFC 3339 in UTC, with or without fractional seconds ("2015-05-12T15:50:38.123Z").
std::optional<platform::Date> parseTimestamp(const std::string& text)
{
    std::tm parts {};
    double seconds = 0;
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &seconds, &zone)
            != 7
        || zone != 'Z')
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_sec = 0;
    return platform::Date::fromSecondsSince1970(static_cast<double>(timegm(&parts)) + seconds);
}

std::string formatTimestamp(const platform::Date& date)
{
    std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970());
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &parts);
    return text;
}

}  // namespace

std::optional<DriveFile> DriveFile::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    DriveFile file;
    file.id = stringField(json, "id");
    file.name = stringField(json, "name");
    file.mimeType = stringField(json, "mimeType");
    // The service sends 64-bit numbers as strings.
    if (auto size = stringField(json, "size")) {
        try {
            file.size = std::stoll(*size);
        } catch (...) {
        }
    } else if (auto found = json.find("size"); found != json.end() && found->is_number_integer()) {
        file.size = found->get<std::int64_t>();
    }
    if (auto modified = stringField(json, "modifiedTime"))
        file.modifiedTime = parseTimestamp(*modified);
    if (auto parents = json.find("parents"); parents != json.end() && parents->is_array()) {
        for (const auto& parent : *parents) {
            if (parent.is_string())
                file.parents.push_back(parent.get<std::string>());
        }
    }
    file.md5Checksum = stringField(json, "md5Checksum");
    file.headRevisionId = stringField(json, "headRevisionId");
    return file;
}

nlohmann::json DriveFile::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    if (id)
        json["id"] = *id;
    if (name)
        json["name"] = *name;
    if (mimeType)
        json["mimeType"] = *mimeType;
    if (size)
        json["size"] = std::to_string(*size);
    if (modifiedTime)
        json["modifiedTime"] = formatTimestamp(*modifiedTime);
    if (!parents.empty())
        json["parents"] = parents;
    if (md5Checksum)
        json["md5Checksum"] = *md5Checksum;
    if (headRevisionId)
        json["headRevisionId"] = *headRevisionId;
    return json;
}

std::optional<DriveFileList> DriveFileList::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto files = json.find("files");
    if (files == json.end() || !files->is_array())
        return std::nullopt;
    DriveFileList list;
    for (const auto& entry : *files) {
        if (auto file = DriveFile::fromJson(entry))
            list.files.push_back(std::move(*file));
    }
    list.nextPageToken = stringField(json, "nextPageToken");
    return list;
}

std::optional<DriveGeneratedIds> DriveGeneratedIds::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto ids = json.find("ids");
    if (ids == json.end() || !ids->is_array())
        return std::nullopt;
    DriveGeneratedIds generated;
    for (const auto& id : *ids) {
        if (id.is_string() && !id.get<std::string>().empty())
            generated.ids.push_back(id.get<std::string>());
    }
    if (generated.ids.empty())
        return std::nullopt;
    return generated;
}

}  // namespace services::google
