#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace services::telemetry {

// The usage-analytics client. Events stay on this computer: each one is kept in
// memory for the running process and appended as one JSON line to
// "analytics.jsonl" in the application-support folder. Nothing is sent anywhere.
//
// Both are bounded: memory keeps the latest MaximumEvents, and a file that
// would pass MaximumFileBytes becomes "analytics.jsonl.1" (replacing the one
// before) while a new file begins, so the two never hold more than twice that.
class AnalyticsClient {
public:
    using Attributes = std::map<std::string, std::string>;

    static constexpr std::size_t MaximumEvents = 1000;
    static constexpr std::size_t MaximumFileBytes = 512 * 1024;

    struct Event {
        std::string name;
        Attributes attributes;
        double time = 0;  // seconds since 1970
    };

    static AnalyticsClient& shared();

    void logCustomEvent(const std::string& name, const Attributes& attributes);

    std::vector<Event> events() const;
    void clearEvents();
    std::string logFilePath() const;

private:
    void append(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace services::telemetry
