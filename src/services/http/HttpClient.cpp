#include "services/http/HttpClient.h"

#include "platform/base/MainQueue.h"
#include "services/http/CurlTransfer.h"
#include "services/http/HttpCall.h"

#include <curl/curl.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace services::http {

// The transfer thread and its libcurl multi handle. New requests are queued
// under the mutex and picked up by the thread, which alone touches libcurl.
class HttpClient::Engine {
public:
    Engine()
    {
        static std::once_flag globalInit;
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { run(); });
    }

    ~Engine()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
        curl_multi_cleanup(multi_);
    }

    void add(std::unique_ptr<CurlTransfer> transfer)
    {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
            ++count_;
        }
        wake();
    }

    void wake() { curl_multi_wakeup(multi_); }

    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    void run()
    {
        for (;;) {
            std::vector<std::unique_ptr<CurlTransfer>> arrived;
            bool stopping = false;
            {
                std::lock_guard lock(mutex_);
                arrived.swap(incoming_);
                stopping = stopping_;
            }
            for (auto& transfer : arrived) {
                if (!transfer->prepare()) {
                    transfer->finish(CURLE_FAILED_INIT, transfer->isCancelled());
                    done();
                    continue;
                }
                curl_multi_add_handle(multi_, transfer->handle());
                active_.push_back(std::move(transfer));
            }
            if (stopping) {
                while (!active_.empty())
                    finish(active_.begin(), CURLE_OK, /*cancelled=*/true);
                return;
            }
            for (auto it = active_.begin(); it != active_.end();) {
                auto next = std::next(it);
                if ((*it)->isCancelled())
                    finish(it, CURLE_ABORTED_BY_CALLBACK, /*cancelled=*/true);
                it = next;
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                for (auto it = active_.begin(); it != active_.end(); ++it) {
                    if ((*it)->handle() == message->easy_handle) {
                        finish(it, message->data.result, /*cancelled=*/false);
                        break;
                    }
                }
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void finish(std::list<std::unique_ptr<CurlTransfer>>::iterator it, int result, bool cancelled)
    {
        curl_multi_remove_handle(multi_, (*it)->handle());
        (*it)->finish(result, cancelled || (*it)->isCancelled());
        active_.erase(it);
        done();
    }

    void done()
    {
        std::lock_guard lock(mutex_);
        --count_;
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<CurlTransfer>> incoming_;
    std::list<std::unique_ptr<CurlTransfer>> active_;
};

HttpClient::HttpClient()
    : engine_(std::make_shared<Engine>())
    , sleeper_(mainQueueSleeper())
{
}

HttpClient::Sleeper HttpClient::mainQueueSleeper()
{
    return [](double seconds, std::function<void()> wake) { platform::MainQueue::main().after(seconds, std::move(wake)); };
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared()
{
    static HttpClient client;
    return client;
}

std::shared_ptr<HttpTask> HttpClient::send(HttpRequest request, Completion completion, Progress progress)
{
    if (!request.stallTimeout)
        request.stallTimeout = stallTimeout_;
    // A retry that comes due after the client is gone sends nothing.
    auto sendAttempt = [weakEngine = std::weak_ptr<Engine>(engine_)](HttpRequest attempt, Completion done,
                           Progress report) -> std::shared_ptr<HttpTask> {
        auto engine = weakEngine.lock();
        if (!engine)
            return nullptr;
        auto task = std::make_shared<HttpTask>([weakEngine] {
            if (auto engine = weakEngine.lock())
                engine->wake();
        });
        platform::MainQueue::main().beginExternalWork();
        engine->add(std::make_unique<CurlTransfer>(std::move(attempt), task, std::move(done), std::move(report)));
        return task;
    };
    return HttpCall::start(std::move(request), std::move(completion), std::move(progress), std::move(sendAttempt),
        sleeper_);
}

std::size_t HttpClient::activeCount() const
{
    return engine_->count();
}

}  // namespace services::http
