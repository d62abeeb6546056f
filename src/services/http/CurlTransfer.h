#pragma once

#include "services/http/HttpClient.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

typedef void CURL;
struct curl_slist;

namespace services::http {

// One request on the transfer thread: its libcurl handle, the files it reads
// and writes, and the answer as it arrives. Everything here runs on the
// transfer thread except the callbacks it posts to the main queue.
class CurlTransfer {
public:
    CurlTransfer(HttpRequest request, std::shared_ptr<HttpTask> task, HttpClient::Completion completion,
        HttpClient::Progress progress);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Makes the handle; when it fails the transfer is finished without starting.
    bool prepare();
    CURL* handle() const { return easy_; }
    bool isCancelled() const { return task_->isCancelled(); }

    // Posts the final progress report and the completion to the main queue, with
    // curl's result (or a cancellation when forced), and releases the handle.
    void finish(int curlResult, bool cancelled);

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);

    bool reportsUpload() const { return request_.bodyFile.has_value() || !request_.body.empty(); }
    void postProgress(std::int64_t done, std::int64_t expected);
    platform::Error errorFor(int curlResult) const;
    // Whether a body came with fewer bytes than its Content-Length promised.
    bool isShort() const;

    HttpRequest request_;
    std::shared_ptr<HttpTask> task_;
    // Handed to the main queue whole when the transfer ends, so they are
    // destroyed there and never on this thread.
    std::shared_ptr<HttpClient::Completion> completion_;
    std::shared_ptr<HttpClient::Progress> progress_;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::FILE* upload_ = nullptr;
    std::FILE* download_ = nullptr;
    // A failure of ours (a file, the set-up) that outranks curl's result.
    std::optional<platform::Error> localError_;
    HttpResponse response_;
    std::int64_t uploadSize_ = 0;
    // A file body: how many of the file's bytes it sends, and how many bytes
    // of the whole body (framing included) curl has had so far.
    std::int64_t fileLength_ = 0;
    std::int64_t uploadSent_ = 0;
    std::int64_t received_ = 0;
    std::int64_t lastReported_ = -1;
    std::chrono::steady_clock::time_point lastReportTime_;
};

}  // namespace services::http
