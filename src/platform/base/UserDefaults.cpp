#include "platform/base/UserDefaults.h"

#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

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
    auto bytes = FileManager::defaultManager().contentsAtPath(filePath());
    if (!bytes)
        return;
    auto parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (parsed.is_object())
        *values_ = std::move(parsed);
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
    *values_ = nlohmann::json::object();
}

}  // namespace platform
