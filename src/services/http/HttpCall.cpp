#include "services/http/HttpCall.h"

#include "platform/base/MainQueue.h"
#include "services/http/HttpError.h"
#include "services/http/RetryPolicy.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <random>
#include <vector>

namespace services::http {

namespace {

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short fixed name, so that a destination whose own name is as long as the
// file system allows still gets one beside it.
std::optional<std::string> makeTemporaryBeside(const std::string& destination)
{
    std::string pattern = directoryOf(destination) + "/.orvanta-download-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::string(name.data());
}

double randomUnit()
{
    static std::mt19937 generator { std::random_device {}() };
    return std::uniform_real_distribution<double>(0, 1)(generator);
}

HttpResponse failure(HttpError::Code code)
{
    HttpResponse response;
    response.transportError = HttpError::make(code);
    return response;
}

}  // namespace

std::shared_ptr<HttpTask> HttpCall::start(HttpRequest request, HttpClient::Completion completion,
    HttpClient::Progress progress, SendAttempt sendAttempt, HttpClient::Sleeper sleeper)
{
    auto call = std::make_shared<HttpCall>(std::move(request), std::move(completion), std::move(progress),
        std::move(sendAttempt), std::move(sleeper));
    auto task = std::make_shared<HttpTask>([weak = std::weak_ptr<HttpCall>(call)] {
        if (auto self = weak.lock())
            self->cancel();
    });
    call->attempt();
    return task;
}

HttpCall::HttpCall(HttpRequest request, HttpClient::Completion completion, HttpClient::Progress progress,
    SendAttempt sendAttempt, HttpClient::Sleeper sleeper)
    : request_(std::move(request))
    , completion_(std::move(completion))
    , progress_(std::move(progress))
    , sendAttempt_(std::move(sendAttempt))
    , sleeper_(std::move(sleeper))
{
}

HttpCall::~HttpCall()
{
    removeTemporary();
}

void HttpCall::attempt()
{
    HttpRequest attempt = request_;
    // The check runs here, on the main thread, once the answer is in.
    attempt.checkDownload = nullptr;
    if (request_.responseFile) {
        temporary_ = makeTemporaryBeside(*request_.responseFile);
        if (!temporary_) {
            // The file system's reason (no permission, a full disk, a folder gone).
            platform::MainQueue::main().async([self = shared_from_this(), why = platform::Error::posix(errno)] {
                HttpResponse response;
                response.transportError = why;
                self->finish(std::move(response));
            });
            return;
        }
        attempt.responseFile = *temporary_;
    }
    current_ = sendAttempt_(std::move(attempt),
        [self = shared_from_this()](HttpResponse response) { self->answered(std::move(response)); }, progress_);
    if (!current_) {
        // The client is gone: nothing more is sent.
        platform::MainQueue::main().async(
            [self = shared_from_this()] { self->finish(failure(HttpError::Cancelled)); });
    }
}

void HttpCall::answered(HttpResponse response)
{
    current_.reset();
    // An answer that was already on its way when the call was cancelled is
    // not taken: nothing reaches the destination after a cancel.
    if (cancelled_)
        response = failure(HttpError::Cancelled);
    const RetryPolicy* policy = request_.retry ? &*request_.retry : nullptr;
    const bool retryable = policy && policy->shouldRetry(response);
    if (retryable && !cancelled_ && retries_ < policy->maxRetries) {
        const double delay = policy->delayBefore(retries_ + 1, response, randomUnit());
        if (waited_ + delay <= policy->maxTotalDelay) {
            removeTemporary();
            if (response.transportError || response.status >= 500)
                earlierUnanswered_ = true;
            ++retries_;
            waited_ += delay;
            waiting_ = true;
            // The wait counts as work in flight, so automation waiting for idle waits for the retry.
            platform::MainQueue::main().beginExternalWork();
            sleeper_(delay, [self = shared_from_this()] {
                if (!self->waiting_)
                    return;
                self->waiting_ = false;
                platform::MainQueue::main().endExternalWork();
                self->attempt();
            });
            return;
        }
    }
    // An answer the service itself calls premature (a 2xx asking to come back
    // later) is never taken as the content.
    if (retryable && response.isSuccess())
        response = failure(HttpError::ResourceUnavailable);
    if (response.isSuccess() && temporary_ && request_.checkDownload) {
        if (auto refused = request_.checkDownload(response, *temporary_)) {
            response = HttpResponse {};
            response.transportError = std::move(*refused);
        }
    }
    if (response.isSuccess() && temporary_) {
        if (std::rename(temporary_->c_str(), request_.responseFile->c_str()) == 0) {
            temporary_.reset();
        } else {
            // A name too long for the file system, or a folder that went.
            response = HttpResponse {};
            response.transportError = platform::Error::posix(errno);
        }
    }
    finish(std::move(response));
}

void HttpCall::cancel()
{
    if (finished_ || cancelled_)
        return;
    cancelled_ = true;
    if (current_) {
        current_->cancel();
        return;
    }
    if (waiting_) {
        waiting_ = false;
        platform::MainQueue::main().endExternalWork();
        platform::MainQueue::main().async([self = shared_from_this()] { self->finish(failure(HttpError::Cancelled)); });
    }
}

void HttpCall::finish(HttpResponse response)
{
    if (finished_)
        return;
    finished_ = true;
    response.earlierAttemptUnanswered = earlierUnanswered_;
    removeTemporary();
    auto completion = std::move(completion_);
    completion_ = nullptr;
    completion(std::move(response));
    progress_ = nullptr;
}

void HttpCall::removeTemporary()
{
    if (temporary_) {
        ::unlink(temporary_->c_str());
        temporary_.reset();
    }
}

}  // namespace services::http
