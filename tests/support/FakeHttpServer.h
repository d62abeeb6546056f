#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// An HTTP server on 127.0.0.1 at a port of the system's choosing, for tests of
// the service clients. Routes answer with replies the test makes; every request
// is recorded. Handlers run on the server's own threads, so what they share with
// the test must be thread-safe (the recorded requests are).
class FakeHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        // Query and form fields, decoded.
        std::multimap<std::string, std::string> params;
        // Names in lower case.
        std::multimap<std::string, std::string> headers;
        std::string body;

        std::string param(const std::string& name) const;
        std::string header(const std::string& name) const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        // When set, the body is sent as chunks this function gives (chunk number
        // from 0) until it returns nothing or the client goes away; body is then
        // unused.
        std::function<std::optional<std::string>(std::size_t chunk)> chunks;
        // When set, the answer promises this many bytes in its Content-Length,
        // sends the body, and closes the connection: a body cut short when the
        // body is shorter.
        std::optional<std::size_t> declaredLength;

        static Reply json(const std::string& text, int status = 200);
        static Reply text(const std::string& text, int status = 200);
        static Reply redirect(const std::string& location, int status = 302);
        // A body cut off after its first `sent` bytes of a promised whole.
        static Reply truncated(const std::string& whole, std::size_t sent, int status = 200);
    };

    using Handler = std::function<Reply(const Request&)>;

    // Starts listening at once.
    FakeHttpServer();
    // Stops and waits for the handlers that are running.
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // method is "GET", "POST", "PUT", "PATCH", "DELETE" or "OPTIONS"; the path
    // is a regular expression matched against the whole path.
    void route(const std::string& method, const std::string& pathPattern, Handler handler);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path = "") const;

    std::vector<Request> requests() const;
    std::size_t requestCount(const std::string& path) const;
    std::optional<Request> lastRequest(const std::string& path) const;

    // A port on which nothing listens, which no other socket is given while
    // this test program runs unless the test hands it on.
    static int unusedPort();

private:
    class Impl;
    void record(Request request);

    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace orvanta::test
