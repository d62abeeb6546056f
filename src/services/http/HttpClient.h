#pragma once

#include "services/http/HttpRequest.h"
#include "services/http/HttpResponse.h"
#include "services/http/HttpTask.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace services::http {

// Sends requests over HTTP(S) on one transfer thread of its own, many at once.
//
// Contract: every request's completion runs exactly once, on the main queue,
// after send() has returned; progress reports run on the main queue before it.
// While a request is in flight the main queue counts external work, so
// automation waiting for idle waits for it.
//
// Certificates are always verified. Redirects are followed up to the request's
// limit, and never from https to plain http. Nothing of a request (address,
// headers, body) is written to any log or error text.
//
// A request carries exactly the header fields its caller set, besides those
// the protocol itself needs (Host, Content-Length, the client's User-Agent):
// none of libcurl's own defaults (Accept, a form Content-Type on a POST,
// Expect: 100-continue) goes out.
//
// A 2xx answer whose body is shorter than its Content-Length is a lost
// connection, never a success. A request with a retry policy is sent again as
// the policy says, waiting through the sleeper; cancelling its task ends the
// wait too.
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;
    // Bytes done so far and bytes expected (0 while unknown). Uploads report the
    // request body being sent; requests without a body report the answer being
    // received. A successful transfer's last report has done == expected.
    using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;
    // Runs wake on the main queue once the seconds have passed.
    using Sleeper = std::function<void(double seconds, std::function<void()> wake)>;

    HttpClient();
    // Requests still in flight complete with a cancellation error.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client the service clients share.
    static HttpClient& shared();

    std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion, Progress progress = {});

    // How many requests are in flight (queued or transferring).
    std::size_t activeCount() const;

    // A transfer slower than StallSpeed bytes a second (both ways together)
    // for this many seconds has stalled: the service is not answering, and
    // the request ends with HttpError::TimedOut. Applies to requests that set
    // no stall limit of their own.
    static constexpr long StallSpeed = 100;
    static constexpr double DefaultStallTimeout = 30;
    void setStallTimeout(double seconds) { stallTimeout_ = seconds; }
    double stallTimeout() const { return stallTimeout_; }

    // The waits between retries; by default timers of the main queue.
    void setSleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }
    static Sleeper mainQueueSleeper();

    class Engine;

private:
    std::shared_ptr<Engine> engine_;
    Sleeper sleeper_;
    double stallTimeout_ = DefaultStallTimeout;
};

}  // namespace services::http
