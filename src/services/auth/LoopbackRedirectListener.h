#pragma once

#include "platform/base/Url.h"

#include <functional>
#include <memory>
#include <string>

namespace services::auth {

// Waits on 127.0.0.1 for the browser to come back from a sign-in page, answers
// it with a short page that sends the user back to the application, and hands
// the redirect's URL to the main queue. Only the one path is answered; any
// other request gets "not found".
class LoopbackRedirectListener {
public:
    // Runs on the main queue with the full redirect URL.
    using Handler = std::function<void(const platform::Url&)>;

    LoopbackRedirectListener();
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    // Port 0 lets the system choose. Returns whether it listens.
    bool start(int port, const std::string& path, Handler handler);
    // Safe to call when not listening.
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
