#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The standard user defaults: a small store of named settings, read lazily from
// "defaults.json" in the configuration folder on first use. A change is written
// back, atomically, on the main queue's next turn (several changes in one turn
// make one write); synchronize() writes at once, and the application writes
// what is still pending when it goes to the background or ends. A missing or
// damaged file reads as empty.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // 0 when absent or not an integer.
    std::int64_t integerForKey(const std::string& key);
    void setInteger(std::int64_t value, const std::string& key);
    // Nothing when absent or not a string.
    std::optional<std::string> stringForKey(const std::string& key);
    void setString(const std::string& value, const std::string& key);
    // Nothing when absent. Callers include <nlohmann/json.hpp> to use the value.
    std::optional<nlohmann::json> objectForKey(const std::string& key);
    // A null value removes the key.
    void setObject(const nlohmann::json& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Writes every setting to the file, atomically. Returns whether it worked.
    bool synchronize();
    // Writes when something changed since the last write; true when nothing had.
    bool synchronizeIfChanged();

    // Forgets what is in memory, so that the next read loads the file again
    // (for tests, after ORVANTA_HOME changed or to check what was written).
    void resetForTesting();

    std::string filePath() const;

private:
    UserDefaults();
    ~UserDefaults();
    void loadIfNeeded();  // requires lock
    void changed();       // requires lock
    bool write();         // requires lock

    std::mutex mutex_;
    bool loaded_ = false;
    bool changed_ = false;
    std::unique_ptr<nlohmann::json> values_;
};

}  // namespace platform
