#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace services::http {

// The handle of one request in flight. Cancelling is safe at any time from the
// main thread: a request that has not finished yet completes with a
// cancellation error instead of its answer; one that has finished is left as it
// is. Either way its completion runs exactly once.
//
// A handle may also stand for a run of requests made one after another (a
// token refresh and the request again, the steps of an upload): the run hands
// each request's task to follow(), so that cancelling the handle cancels
// whichever request is running, and the run asks isCancelled() before it
// starts the next one.
class HttpTask {
public:
    explicit HttpTask(std::function<void()> wake = {})
        : wake_(std::move(wake))
    {
    }
    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    // Main thread only. From now on cancelling this task cancels that one too;
    // it is cancelled at once when this one already was.
    void follow(std::shared_ptr<HttpTask> current);

private:
    std::atomic<bool> cancelled_ = false;
    // Nudges the transfer thread so it notices at once; empty once it is gone.
    std::function<void()> wake_;
    std::shared_ptr<HttpTask> current_;
};

}  // namespace services::http
