#include "services/auth/LoopbackRedirectListener.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace services::auth {

namespace {

std::string pageText()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvanta</title></head>"
           "<body style=\"font-family: sans-serif; text-align: center; margin-top: 4em\"><p>"
        + platform::localized("Signing in is finished. You can close this window and return to Orvanta.")
        + "</p></body></html>";
}

}  // namespace

class LoopbackRedirectListener::Server {
public:
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> ended = false;
};

LoopbackRedirectListener::LoopbackRedirectListener() = default;

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    stop();
}

bool LoopbackRedirectListener::start(int port, const std::string& path, Handler handler)
{
    stop();
    auto server = std::make_unique<Server>();
    // One browser, one request at a time: one thread, no kept-alive connections.
    server->http.new_task_queue = [] { return new httplib::ThreadPool(1); };
    server->http.set_keep_alive_max_count(1);
    server->http.Get(".*", [path, handler](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Connection", "close");
        response.set_header("Cache-Control", "no-store");
        const std::string host = "http://127.0.0.1:" + std::to_string(request.local_port);
        if (request.path != path) {
            response.status = 404;
            response.set_content("", "text/plain");
            return;
        }
        auto url = platform::Url::parse(host + request.target);
        response.set_content(pageText(), "text/html; charset=utf-8");
        if (url)
            platform::MainQueue::main().post([handler, url = *url] { handler(url); });
    });

    int bound = port == 0 ? server->http.bind_to_any_port("127.0.0.1")
                          : (server->http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;
    server->thread = std::thread([raw = server.get()] {
        raw->http.listen_after_bind();
        raw->ended = true;
    });
    while (!server->http.is_running() && !server->ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (server->ended) {
        server->thread.join();
        return false;
    }
    server_ = std::move(server);
    port_ = bound;
    path_ = path;
    return true;
}

void LoopbackRedirectListener::stop()
{
    if (!server_)
        return;
    server_->http.stop();
    server_->thread.join();
    server_.reset();
    port_ = 0;
}

std::string LoopbackRedirectListener::redirectUri() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path_;
}

}  // namespace services::auth
