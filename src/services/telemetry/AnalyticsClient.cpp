#include "services/telemetry/AnalyticsClient.h"

#include "platform/base/Date.h"
#include "platform/base/Directories.h"
#include "platform/base/Path.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (events_.size() >= MaximumEvents)
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(events_.size() - MaximumEvents + 1));
    events_.push_back(std::move(event));
    append(line.dump() + '\n');
}

void AnalyticsClient::append(const std::string& line)
{
    // Losing an analytics line is harmless; the application never reports it.
    std::string path = logFilePath();
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0)
            return;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return;
        }
        if (attempt == 0 && status.st_size > 0
            && static_cast<std::size_t>(status.st_size) + line.size() > MaximumFileBytes) {
            ::close(fd);
            if (::rename(path.c_str(), (path + ".1").c_str()) != 0)
                return;
            continue;
        }
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
        return;
    }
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
