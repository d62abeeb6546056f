#include "platform/base/Date.h"

#include "platform/base/UserLocale.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace platform {

Date Date::now()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date(std::chrono::duration<double>(since).count());
}

std::string Date::shortDateString() const
{
    if (!std::isfinite(seconds_) || std::fabs(seconds_) > 1e15)
        return std::string();
    std::time_t time = static_cast<std::time_t>(std::floor(seconds_));
    std::tm local {};
    if (!localtime_r(&time, &local))
        return std::string();
    std::ostringstream out;
    out.imbue(userLocale());
    out << std::put_time(&local, "%x");
    std::string text = out.str();
    if (!text.empty())
        return text;
    char fallback[32];
    std::strftime(fallback, sizeof fallback, "%Y-%m-%d", &local);
    return fallback;
}

}  // namespace platform
