#include "platform/base/UserDefaults.h"

#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/base/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>

namespace platform {

UserDefaults::UserDefaults()
    : values_(std::make_unique<nlohmann::json>(nlohmann::json::object()))
{
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults defaults;
    return defaults;
}

std::string UserDefaults::filePath() const
{
    return Path::appendingPathComponent(Directories::configuration(), "defaults.json");
}

void UserDefaults::loadIfNeeded()
{
    if (loaded_)
        return;
    loaded_ = true;
    *values_ = nlohmann::json::object();
    // Only this program writes the file, never as a link.
    auto contents = SettingsFile::read(filePath(), MaximumFileBytes, SettingsFile::FollowLinks::No);
    if (contents.missing)
        return;
    if (contents.text) {
        auto parsed = nlohmann::json::parse(*contents.text, nullptr, false);
        if (parsed.is_object()) {
            *values_ = std::move(parsed);
            return;
        }
        contents.problem = "is not a JSON object";
    }
    setAside(contents.problem);
}

void UserDefaults::setAside(const std::string& problem)
{
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside;
    int moved = -1;
    for (int n = 0; n < 100 && moved != 0; ++n) {
        aside = filePath() + ".unread-" + stamp + (n == 0 ? std::string() : "-" + std::to_string(n));
        moved = ::renameat2(AT_FDCWD, filePath().c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno != EEXIST)
            break;
    }
    if (moved == 0) {
        std::cerr << "orvanta: the settings file " << filePath() << " " << problem << "; it is kept as " << aside
                  << " and the default settings are used\n";
        return;
    }
    keepFile_ = true;
    std::cerr << "orvanta: the settings file " << filePath() << " " << problem << " and cannot be set aside ("
              << std::strerror(errno) << "); the default settings are used and not saved\n";
}

std::int64_t UserDefaults::integerForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_->find(key);
    if (found == values_->end() || !found->is_number_integer())
        return 0;
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return 0;
    return found->get<std::int64_t>();
}

void UserDefaults::setInteger(std::int64_t value, const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    (*values_)[key] = value;
    changed();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_->find(key);
    if (found == values_->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

void UserDefaults::setString(const std::string& value, const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    (*values_)[key] = value;
    changed();
}

std::optional<nlohmann::json> UserDefaults::objectForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto found = values_->find(key);
    if (found == values_->end())
        return std::nullopt;
    return *found;
}

void UserDefaults::setObject(const nlohmann::json& value, const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (value.is_null())
        values_->erase(key);
    else
        (*values_)[key] = value;
    changed();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_->erase(key);
    changed();
}

void UserDefaults::changed()
{
    changed_ = true;
    // Later changes of the same turn find the write already done or still to come.
    MainQueue::main().post([this] { synchronizeIfChanged(); });
}

bool UserDefaults::write()
{
    if (keepFile_)
        return false;
    std::string text = values_->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // A failed write stays pending for the next occasion.
    changed_ = !FileManager::defaultManager().createFileAtPath(filePath(), text + "\n");
    return !changed_;
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return write();
}

bool UserDefaults::synchronizeIfChanged()
{
    std::lock_guard lock(mutex_);
    return !changed_ || write();
}

void UserDefaults::resetForTesting()
{
    std::lock_guard lock(mutex_);
    loaded_ = false;
    changed_ = false;
    keepFile_ = false;
    *values_ = nlohmann::json::object();
}

}  // namespace platform
