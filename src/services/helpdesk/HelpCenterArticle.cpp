#include "services/helpdesk/HelpCenterArticle.h"

#include "platform/base/Bundle.h"
#include "platform/base/FileManager.h"

#include <nlohmann/json.hpp>

namespace services::helpdesk {

std::vector<HelpCenterArticle> HelpCenterArticle::localArticles()
{
    auto path = platform::Bundle::mainBundle().pathForResource(ResourceName, "json");
    if (!path)
        return {};
    auto bytes = platform::FileManager::defaultManager().contentsAtPath(*path);
    if (!bytes)
        return {};
    return fromJson(std::string(bytes->begin(), bytes->end()));
}

std::vector<HelpCenterArticle> HelpCenterArticle::fromJson(const std::string& text)
{
    auto json = nlohmann::json::parse(text, nullptr, false);
    std::vector<HelpCenterArticle> articles;
    if (!json.is_array())
        return articles;
    for (const auto& entry : json) {
        if (!entry.is_object() || !entry.contains("title") || !entry["title"].is_string())
            continue;
        auto title = entry["title"].get<std::string>();
        if (title.empty())
            continue;
        auto body = entry.contains("body") && entry["body"].is_string() ? entry["body"].get<std::string>() : "";
        articles.push_back({ std::move(title), std::move(body) });
    }
    return articles;
}

}  // namespace services::helpdesk
