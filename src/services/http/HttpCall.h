#pragma once

#include "services/http/HttpClient.h"

#include <memory>
#include <optional>
#include <string>

namespace services::http {

// One request as its caller sees it, on the main thread: the attempts it takes
// (more than one when its retry policy asks), the waits between them, and the
// download file it fills.
//
// A download goes to a fresh temporary file beside its destination, and only
// a complete successful answer is renamed over the destination; anything else
// removes the temporary file and leaves the destination as it was. Once the
// call is cancelled nothing is renamed, even an answer that had already come.
class HttpCall : public std::enable_shared_from_this<HttpCall> {
public:
    using SendAttempt = std::function<std::shared_ptr<HttpTask>(HttpRequest, HttpClient::Completion,
        HttpClient::Progress)>;

    // The returned task cancels the whole call, waits included.
    static std::shared_ptr<HttpTask> start(HttpRequest request, HttpClient::Completion completion,
        HttpClient::Progress progress, SendAttempt sendAttempt, HttpClient::Sleeper sleeper);

    HttpCall(HttpRequest request, HttpClient::Completion completion, HttpClient::Progress progress,
        SendAttempt sendAttempt, HttpClient::Sleeper sleeper);
    ~HttpCall();

private:
    void attempt();
    void answered(HttpResponse response);
    void cancel();
    void finish(HttpResponse response);
    void removeTemporary();

    HttpRequest request_;
    HttpClient::Completion completion_;
    HttpClient::Progress progress_;
    SendAttempt sendAttempt_;
    HttpClient::Sleeper sleeper_;

    std::shared_ptr<HttpTask> current_;
    std::optional<std::string> temporary_;
    int retries_ = 0;
    bool earlierUnanswered_ = false;
    double waited_ = 0;
    bool waiting_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace services::http
