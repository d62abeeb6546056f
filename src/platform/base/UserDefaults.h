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
// what is still pending when it goes to the background or ends. A missing file
// reads as empty. A file that cannot be read (not a regular file, too large,
// not a JSON object) reads as empty too, and is set aside under a name of its
// own with a message, so that the first write does not silently replace it.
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
    static constexpr std::size_t MaximumFileBytes = 16 << 20;

private:
    UserDefaults();
    ~UserDefaults();
    void loadIfNeeded();  // requires lock
    void changed();       // requires lock
    bool write();         // requires lock
    void setAside(const std::string& problem);  // requires lock

    std::mutex mutex_;
    bool loaded_ = false;
    bool changed_ = false;
    // A file that could not be read nor set aside is never written over.
    bool keepFile_ = false;
    std::unique_ptr<nlohmann::json> values_;
};

}  // namespace platform
