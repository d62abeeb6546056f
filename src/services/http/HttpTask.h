#pragma once

#include <atomic>
#include <functional>

namespace services::http {

// The handle of one request in flight. Cancelling is safe at any time from the
// main thread: a request that has not finished yet completes with a
// cancellation error instead of its answer; one that has finished is left as it
// is. Either way its completion runs exactly once.
class HttpTask {
public:
    explicit HttpTask(std::function<void()> wake)
        : wake_(std::move(wake))
    {
    }
    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_ = false;
    // Nudges the transfer thread so it notices at once; empty once it is gone.
    std::function<void()> wake_;
};

}  // namespace services::http
