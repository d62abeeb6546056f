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
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;
    // Bytes done so far and bytes expected (0 while unknown). Uploads report the
    // request body being sent; requests without a body report the answer being
    // received. A successful transfer's last report has done == expected.
    using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;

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

    class Engine;

private:
    std::shared_ptr<Engine> engine_;
};

}  // namespace services::http
