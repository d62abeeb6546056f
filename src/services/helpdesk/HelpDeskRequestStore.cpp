#include "services/helpdesk/HelpDeskRequestStore.h"

#include "platform/base/Date.h"
#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace services::helpdesk {

namespace {

nlohmann::json optionalString(const std::optional<std::string>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::optional<std::string> readOptional(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string HelpDeskRequestStore::folder()
{
    return platform::Directories::applicationSupport() + "/" + FolderName;
}

bool HelpDeskRequestStore::save(HelpDeskRequest& request)
{
    auto& files = platform::FileManager::defaultManager();
    auto dir = folder();
    if (!files.createDirectoryAtPath(dir, true))
        return false;
    if (request.createdAt == 0)
        request.createdAt = platform::Date::now().secondsSince1970();
    if (request.id.empty()) {
        // Milliseconds of the creation time, then a counter for requests made
        // within the same millisecond.
        auto base = std::to_string(static_cast<long long>(std::llround(request.createdAt * 1000)));
        std::string id = base;
        for (int n = 2; files.fileExistsAtPath(dir + "/" + id + ".json"); ++n)
            id = base + "-" + std::to_string(n);
        request.id = id;
    }
    nlohmann::json json = {
        { "id", request.id },
        { "createdAt", request.createdAt },
        { "name", optionalString(request.name) },
        { "email", optionalString(request.email) },
        { "description", request.description },
        { "comment", request.comment },
        { "helpDeskConfigured", request.helpDeskConfigured },
        { "sent", false },
    };
    return files.createFileAtPath(dir + "/" + request.id + ".json", json.dump(2) + "\n");
}

std::vector<HelpDeskRequest> HelpDeskRequestStore::requests()
{
    auto& files = platform::FileManager::defaultManager();
    auto dir = folder();
    std::vector<HelpDeskRequest> result;
    for (const auto& name : files.contentsOfDirectoryAtPath(dir).value_or(std::vector<std::string> {})) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0)
            continue;
        auto bytes = files.contentsAtPath(dir + "/" + name);
        if (!bytes)
            continue;
        auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (!json.is_object() || !json.contains("id") || !json["id"].is_string())
            continue;
        HelpDeskRequest request;
        request.id = json["id"].get<std::string>();
        request.createdAt = json.value("createdAt", 0.0);
        request.name = readOptional(json, "name");
        request.email = readOptional(json, "email");
        request.description = readOptional(json, "description").value_or("");
        request.comment = readOptional(json, "comment").value_or("");
        request.helpDeskConfigured = json.value("helpDeskConfigured", false);
        result.push_back(std::move(request));
    }
    std::stable_sort(result.begin(), result.end(), [](const HelpDeskRequest& a, const HelpDeskRequest& b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
    });
    return result;
}

}  // namespace services::helpdesk
