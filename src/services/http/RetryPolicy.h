#pragma once

#include <functional>
#include <optional>

namespace services::http {

struct HttpResponse;

// When and how long to wait before a request is sent again: for answers the
// services document as passing (429 Too Many Requests and the 5xx server
// errors), and for what a service adds through alsoRetry (Drive's rate-limit
// 403s, Box's 202 for a file that is not ready yet).
//
// The waits grow exponentially with a random part, truncated at maxDelay; a
// Retry-After the answer gives takes their place. Retries stop after
// maxRetries, or when the next wait would take the waits past maxTotalDelay;
// the last answer then goes to the caller as it is.
struct RetryPolicy {
    int maxRetries = 5;
    double initialDelay = 1;
    double maxDelay = 32;
    double maxTotalDelay = 120;
    std::function<bool(const HttpResponse&)> alsoRetry;

    bool shouldRetry(const HttpResponse& response) const;
    // The wait in seconds before retry number `retry` (from 1); random is in [0, 1).
    double delayBefore(int retry, const HttpResponse& response, double random) const;

    // The answer's Retry-After in seconds from now, as delta-seconds or an HTTP
    // date; nothing when it has none or it cannot be read.
    static std::optional<double> retryAfter(const HttpResponse& response);
};

}  // namespace services::http
