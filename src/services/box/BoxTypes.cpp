#include "services/box/BoxTypes.h"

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
    return item;
}

nlohmann::json BoxItem::toJson() const
{
    nlohmann::json json = { { "type", type }, { "id", id }, { "name", name }, { "size", size } };
    if (modifiedAt)
        json["modified_at"] = formatBoxTimestamp(*modifiedAt);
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

}  // namespace services::box
