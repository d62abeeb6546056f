#include "services/http/RetryPolicy.h"

#include "services/http/HttpResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

namespace services::http {

bool RetryPolicy::shouldRetry(const HttpResponse& response) const
{
    if (response.transportError)
        return false;
    if (response.status == 429 || (response.status >= 500 && response.status < 600))
        return true;
    return alsoRetry && alsoRetry(response);
}

double RetryPolicy::delayBefore(int retry, const HttpResponse& response, double random) const
{
    if (auto after = retryAfter(response))
        return *after;
    const double exponential = initialDelay * std::pow(2.0, std::max(retry - 1, 0));
    return std::min(exponential + random * initialDelay, maxDelay);
}

std::optional<double> RetryPolicy::retryAfter(const HttpResponse& response)
{
    auto value = response.headers.value("Retry-After");
    if (!value || value->empty())
        return std::nullopt;
    if (std::all_of(value->begin(), value->end(), [](unsigned char c) { return std::isdigit(c); }))
        return value->size() > 9 ? 1e9 : std::stod(*value);
    const std::time_t at = curl_getdate(value->c_str(), nullptr);
    if (at < 0)
        return std::nullopt;
    return std::max(0.0, std::difftime(at, std::time(nullptr)));
}

}  // namespace services::http
