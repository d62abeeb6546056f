#pragma once

#include "platform/base/MainQueue.h"
#include "services/http/HttpClient.h"

#include <functional>
#include <vector>

namespace orvanta::test {

// Lets an HTTP client's retries go at once, keeping the waits they asked for,
// so that no test sleeps and each test can check the waits. The client's own
// waits (timers of the main queue) come back when this goes.
class RetryWaits {
public:
    explicit RetryWaits(services::http::HttpClient& client = services::http::HttpClient::shared())
        : client_(client)
    {
        client_.setSleeper([this](double seconds, std::function<void()> wake) {
            waits_.push_back(seconds);
            platform::MainQueue::main().async(std::move(wake));
        });
    }
    ~RetryWaits()
    {
        client_.setSleeper([](double seconds, std::function<void()> wake) {
            platform::MainQueue::main().after(seconds, std::move(wake));
        });
    }
    RetryWaits(const RetryWaits&) = delete;
    RetryWaits& operator=(const RetryWaits&) = delete;

    // The waits asked for since the last call.
    std::vector<double> take()
    {
        auto waits = std::move(waits_);
        waits_.clear();
        return waits;
    }

private:
    services::http::HttpClient& client_;
    std::vector<double> waits_;
};

}  // namespace orvanta::test
