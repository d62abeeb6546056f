#pragma once

#include "platform/base/Url.h"

#include <functional>
#include <memory>
#include <string>

namespace services::auth {

// Waits on 127.0.0.1 for the browser to come back from a sign-in page and
// hands the redirect's URL to the main queue. Only a request for the one path
// that carries the sign-in's state is handed on, once; any other request is
// answered with an error page and the sign-in goes on. The browser that
// brought the redirect waits for the sign-in's outcome (finish) and is told
// it: the page says signing in is finished only when it succeeded.
//
// Any local program may connect, so the listener is bounded: a few
// connections at a time (the oldest still sending gives way to a new one),
// a small request, and a few seconds for each to arrive; one thread serves
// them all without waiting on any of them.
class LoopbackRedirectListener {
public:
    // Runs on the main queue with the full redirect URL.
    using Handler = std::function<void(const platform::Url&)>;

    static constexpr std::size_t MaximumConnections = 16;
    static constexpr std::size_t MaximumRequestBytes = 8192;
    // For a request to arrive, and for the browser to wait for the outcome.
    static constexpr double RequestSeconds = 5;
    static constexpr double OutcomeSeconds = 120;

    LoopbackRedirectListener();
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    // Port 0 lets the system choose. Returns whether it listens.
    bool start(int port, const std::string& path, const std::string& state, Handler handler);
    // The sign-in's outcome, for the browser that brought the redirect.
    void finish(bool succeeded);
    // Safe to call when not listening; a browser still waiting is told the
    // outcome given to finish, if any.
    void stop();

    bool isListening() const { return port_ != 0; }
    int port() const { return port_; }
    const std::string& path() const { return path_; }
    // "http://127.0.0.1:<port><path>"
    std::string redirectUri() const;

private:
    class Server;
    std::unique_ptr<Server> server_;
    int port_ = 0;
    std::string path_;
};

}  // namespace services::auth
