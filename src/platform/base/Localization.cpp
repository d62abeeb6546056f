#include "platform/base/Localization.h"

#include "platform/base/Bundle.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Table = std::map<std::string, std::string>;

std::string userLanguage()
{
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return std::string();
}

// "de_DE.UTF-8@euro" -> { "de_DE", "de" }; nothing for the C and POSIX locales.
std::vector<std::string> candidateNames(const std::string& language)
{
    std::string name = language.substr(0, language.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    std::vector<std::string> names { name };
    auto underscore = name.find('_');
    if (underscore != std::string::npos && underscore > 0)
        names.push_back(name.substr(0, underscore));
    return names;
}

Table loadTable(const std::string& resources, const std::string& language)
{
    Table table;
    for (const auto& name : candidateNames(language)) {
        std::ifstream in(Path::appendingPathComponent(resources, "strings/" + name + ".json"));
        if (!in)
            continue;
        auto json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_object())
            continue;
        for (auto& [key, value] : json.items()) {
            if (value.is_string())
                table.emplace(key, value.get<std::string>());
        }
        break;
    }
    return table;
}

struct Cache {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Table> tables;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

}  // namespace

std::string localized(const std::string& key)
{
    auto resources = Bundle::mainBundle().resourcePath();
    auto language = userLanguage();
    auto& shared = cache();
    std::lock_guard lock(shared.mutex);
    auto where = std::make_pair(resources, language);
    auto found = shared.tables.find(where);
    if (found == shared.tables.end())
        found = shared.tables.emplace(where, loadTable(resources, language)).first;
    auto entry = found->second.find(key);
    return entry == found->second.end() ? key : entry->second;
}

void resetLocalizationCache()
{
    std::lock_guard lock(cache().mutex);
    cache().tables.clear();
}

}  // namespace platform
