#include "services/telemetry/AnalyticsClient.h"

#include "platform/base/Date.h"
#include "platform/base/Directories.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace services::telemetry {

AnalyticsClient& AnalyticsClient::shared()
{
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::logCustomEvent(const std::string& name, const Attributes& attributes)
{
    Event event { name, attributes, platform::Date::now().secondsSince1970() };
    nlohmann::json line = { { "event", event.name }, { "attributes", event.attributes }, { "time", event.time } };
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    // Losing an analytics line is harmless; the application never reports it.
    std::ofstream out(logFilePath(), std::ios::app);
    if (out)
        out << line.dump() << '\n';
}

std::vector<AnalyticsClient::Event> AnalyticsClient::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

void AnalyticsClient::clearEvents()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::string AnalyticsClient::logFilePath() const
{
    return platform::Path::appendingPathComponent(platform::Directories::applicationSupport(), "analytics.jsonl");
}

}  // namespace services::telemetry
