#include "services/box/BoxTypes.h"

#include "platform/base/Localization.h"
#include "services/auth/OAuthError.h"
#include "services/http/HttpError.h"
#include "services/http/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace services::box {

namespace {

std::string stringOf(const nlohmann::json& json, const char* key)
{
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<platform::Date> parseBoxTimestamp(const std::string& text)
{
    std::tm parts {};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed)
        != 6)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    double seconds = static_cast<double>(timegm(&parts));
    const std::string zone = text.substr(static_cast<std::size_t>(consumed));
    if (zone == "Z")
        return platform::Date::fromSecondsSince1970(seconds);
    int hours = 0;
    int minutes = 0;
    char sign = 0;
    if (std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &hours, &minutes) != 3 || (sign != '+' && sign != '-'))
        return std::nullopt;
    const double offset = (hours * 60 + minutes) * 60.0;
    return platform::Date::fromSecondsSince1970(sign == '+' ? seconds - offset : seconds + offset);
}

std::string formatBoxTimestamp(const platform::Date& date)
{
    std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970());
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<BoxItem> BoxItem::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    BoxItem item;
    item.id = stringOf(json, "id");
    item.type = stringOf(json, "type");
    if (item.id.empty() || item.type.empty())
        return std::nullopt;
    item.name = stringOf(json, "name");
    if (auto size = json.find("size"); size != json.end() && size->is_number())
        item.size = size->get<std::int64_t>();
    item.modifiedAt = parseBoxTimestamp(stringOf(json, "modified_at"));
    item.sha1 = stringOf(json, "sha1");
    item.etag = stringOf(json, "etag");
    return item;
}

std::optional<BoxItem> BoxItem::fromEntries(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto entries = json.find("entries");
    if (entries == json.end() || !entries->is_array() || entries->empty())
        return std::nullopt;
    return fromJson(entries->front());
}

nlohmann::json BoxItem::toJson() const
{
    nlohmann::json json = { { "type", type }, { "id", id }, { "name", name }, { "size", size } };
    if (modifiedAt)
        json["modified_at"] = formatBoxTimestamp(*modifiedAt);
    if (!sha1.empty())
        json["sha1"] = sha1;
    if (!etag.empty())
        json["etag"] = etag;
    return json;
}

std::optional<BoxItemPage> BoxItemPage::fromJson(const nlohmann::json& json)
{
    if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array())
        return std::nullopt;
    BoxItemPage page;
    for (const auto& entry : json["entries"]) {
        if (auto item = BoxItem::fromJson(entry))
            page.entries.push_back(std::move(*item));
    }
    if (auto total = json.find("total_count"); total != json.end() && total->is_number())
        page.totalCount = total->get<std::int64_t>();
    return page;
}

BoxError BoxError::fromResponse(const http::HttpResponse& response)
{
    BoxError error;
    error.status = response.status;
    error.earlierAttemptUnanswered = response.earlierAttemptUnanswered;
    if (response.transportError) {
        const bool signIn = response.transportError->domain() == auth::OAuthError::Domain;
        error.kind = signIn ? Kind::Auth : Kind::Transport;
        error.error = *response.transportError;
        return error;
    }
    error.kind = response.status == 401 ? Kind::Auth : Kind::Http;
    // Box's error object: {"type": "error", "status", "code", "message", ...}.
    std::string message;
    if (auto json = response.json(); json && json->is_object()) {
        error.code = stringOf(*json, "code");
        message = stringOf(*json, "message");
        // context_info.conflicts: an array of files, or (as the service also
        // answers) one file object.
        auto context = json->find("context_info");
        if (context != json->end() && context->is_object() && context->contains("conflicts")) {
            const auto& found = (*context)["conflicts"];
            for (const auto& file : found.is_array() ? found : nlohmann::json::array({ found })) {
                if (file.is_object() && stringOf(file, "type") == "file")
                    error.conflicts.push_back({ stringOf(file, "id"), stringOf(file, "name"), stringOf(file, "sha1") });
            }
        }
    }
    std::string words = message;
    if (!error.code.empty())
        words += (words.empty() ? "" : " ") + ("(" + error.code + ")");
    error.error = platform::Error(Domain, response.status,
        words.empty() ? http::HttpError::status(response.status).localizedDescription()
                      : platform::localized("Box answered:") + " " + words);
    return error;
}

BoxError BoxError::badResponse()
{
    BoxError error;
    error.kind = Kind::BadResponse;
    error.error = http::HttpError::make(http::HttpError::BadServerResponse);
    return error;
}

std::optional<BoxUploadSession> BoxUploadSession::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    BoxUploadSession session;
    session.id = stringOf(json, "id");
    auto size = json.find("part_size");
    auto parts = json.find("total_parts");
    if (session.id.empty() || size == json.end() || !size->is_number_integer() || size->get<std::int64_t>() <= 0)
        return std::nullopt;
    session.partSize = size->get<std::int64_t>();
    if (parts != json.end() && parts->is_number_integer())
        session.totalParts = parts->get<std::int64_t>();
    return session;
}

}  // namespace services::box
