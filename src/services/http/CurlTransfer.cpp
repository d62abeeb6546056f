/*
 * Runs one HTTP request through a libcurl easy handle. prepare checks the URL scheme and sets
 * options, headers and the body source. libcurl then calls the static callbacks with this object:
 * they collect the answer into response_, stream a successful body to the response file, feed the
 * upload from prefix, file and suffix, and report progress or cancel. finish turns the outcome
 * into a status or an error and posts the last progress and the completion to the main queue.
 * localError_, set by any step, wins over libcurl's own result code.
 */
#include "services/http/CurlTransfer.h"

#include "platform/base/MainQueue.h"
#include "services/http/HttpError.h"

#include <curl/curl.h>

#include <cerrno>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace services::http {

namespace {

// An unsuccessful answer that was meant for a file keeps at most this much of
// its body for error details.
constexpr std::size_t ErrorBodyLimit = 1 << 20;
// Progress is posted at most once per 50 ms, except the report that reaches the expected total.
constexpr auto ProgressInterval = std::chrono::milliseconds(50);

// Ends the transfer's external work when the completion task is done with, run
// or dropped, so the queue never looks idle with the completion still to come.
struct ExternalWorkEnd {
    ExternalWorkEnd() = default;
    ExternalWorkEnd(const ExternalWorkEnd&) = delete;
    ExternalWorkEnd& operator=(const ExternalWorkEnd&) = delete;
    ~ExternalWorkEnd() { platform::MainQueue::main().endExternalWork(); }
};

// Converts seconds to whole milliseconds, e.g. 2.5 gives 2500; zero or a negative value gives 0,
// which leaves libcurl's own default for the option.
long seconds(double value)
{
    return value > 0 ? static_cast<long>(value * 1000) : 0;
}

// Proxies from the environment stay honoured, but this computer is always
// reached directly.
std::string noProxyList()
{
    std::string list = "127.0.0.1,localhost,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value)
            return list + "," + value;
    }
    return list;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// Completion and progress sit behind shared_ptr so they can go into tasks posted to the main
// queue; a null progress_ turns reporting off.
CurlTransfer::CurlTransfer(HttpRequest request, std::shared_ptr<HttpTask> task, HttpClient::Completion completion,
    HttpClient::Progress progress)
    : request_(std::move(request))
    , task_(std::move(task))
    , completion_(std::make_shared<HttpClient::Completion>(std::move(completion)))
    , progress_(progress ? std::make_shared<HttpClient::Progress>(std::move(progress)) : nullptr)
{
}

CurlTransfer::~CurlTransfer()
{
    // Releases whatever prepare and onWrite left open; finish closes the download file itself and
    // clears download_, so it is not closed twice.
    if (easy_)
        curl_easy_cleanup(easy_);
    if (headerList_)
        curl_slist_free_all(headerList_);
    if (upload_)
        std::fclose(upload_);
    if (download_)
        std::fclose(download_);
}

bool CurlTransfer::prepare()
{
    const bool https = startsWith(request_.url, "https://");
    if (!https && !startsWith(request_.url, "http://")) {
        localError_ = HttpError::make(HttpError::UnsupportedURL);
        return false;
    }
    easy_ = curl_easy_init();
    if (!easy_) {
        localError_ = HttpError::make(HttpError::Unknown);
        return false;
    }

    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that starts on https may only be redirected to https.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    // With maxRedirects 0 redirects are not followed and the redirect answer itself is returned.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, request_.maxRedirects);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so the temporary list may be freed after the call.
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, noProxyList().c_str());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Orvanta");
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, seconds(request_.connectTimeout));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, seconds(request_.timeout));
    if (const double stall = request_.stallTimeout.value_or(0); stall > 0) {
        // libcurl gives up when the speed stays under HttpClient::StallSpeed bytes per second for
        // this many seconds.
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, HttpClient::StallSpeed);
        // Rounds the stall time up to whole seconds: 2.3 gives 3, while 2.0 stays 2.
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall + 0.999));
    }

    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    // The callbacks get this object's address, so it must stay in place until the transfer ends.
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = request_.method;
    const bool hasBody = request_.bodyFile || !request_.body.empty();
    if (request_.bodyFile) {
        upload_ = std::fopen(request_.bodyFile->c_str(), "rb");
        struct stat info {};
        // The body file must open and be a regular file, so its size is known.
        if (!upload_ || fstat(fileno(upload_), &info) != 0 || !S_ISREG(info.st_mode)) {
            localError_ = HttpError::make(HttpError::CannotOpenFile);
            return false;
        }
        const std::int64_t fileSize = info.st_size;
        const std::int64_t offset = request_.bodyFileOffset;
        // Without a given length the rest of the file from the offset is sent: a 1000-byte file at
        // offset 200 sends 800 bytes.
        fileLength_ = request_.bodyFileLength.value_or(fileSize - offset);
        // The range must lie inside the file, and the read position is set to its start.
        if (offset < 0 || fileLength_ < 0 || offset + fileLength_ > fileSize
            || fseeko(upload_, static_cast<off_t>(offset), SEEK_SET) != 0) {
            localError_ = HttpError::make(HttpError::CannotOpenFile);
            return false;
        }
        // Total upload is prefix plus file range plus suffix, the size onRead delivers and libcurl
        // announces.
        uploadSize_ = static_cast<std::int64_t>(request_.bodyPrefix.size()) + fileLength_
            + static_cast<std::int64_t>(request_.bodySuffix.size());
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
        curl_easy_setopt(easy_, CURLOPT_READDATA, this);
        curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadSize_));
        // CURLOPT_UPLOAD sends a PUT, so any other method is named explicitly.
        if (method != "PUT")
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
        // An empty body is said to be empty (Content-Length: 0), as a
        // resumable upload's status query is.
        uploadSize_ = static_cast<std::int64_t>(request_.body.size());
        // Giving the size keeps libcurl from measuring the body with strlen; libcurl does not copy
        // POSTFIELDS, so request_.body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        // POSTFIELDS makes a POST, so PUT, PATCH and others are named explicitly.
        if (method != "POST")
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    for (const auto& [name, value] : request_.headers.fields()) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    // "Name:" keeps one of libcurl's own fields from going out: its form
    // Content-Type on every POST (which Dropbox refuses on a POST without a
    // body), its "Accept: */*", and "Expect: 100-continue", which would hold
    // a body back until the server answers.
    for (const char* name : { "Content-Type", "Accept", "Expect" }) {
        if (!request_.headers.contains(name))
            headerList_ = curl_slist_append(headerList_, (std::string(name) + ":").c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    // Set one interval back, so the first progress report is not held back.
    lastReportTime_ = std::chrono::steady_clock::now() - ProgressInterval;
    return true;
}

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // Counts every body byte of the current answer, including ones not kept, for isShort.
    transfer.received_ += static_cast<std::int64_t>(bytes);

    long status = 0;
    curl_easy_getinfo(transfer.easy_, CURLINFO_RESPONSE_CODE, &status);
    if (!transfer.request_.responseFile || status < 200 || status >= 300) {
        // For a file request an error body is kept only up to ErrorBodyLimit; a chunk that would
        // pass it is dropped but still reported as taken, so the transfer goes on.
        if (transfer.request_.responseFile && transfer.response_.body.size() + bytes > ErrorBodyLimit)
            return bytes;
        transfer.response_.body.append(data, bytes);
        return bytes;
    }
    // The file is opened on the first successful body bytes, so an error answer never creates or
    // truncates it.
    if (!transfer.download_) {
        transfer.download_ = std::fopen(transfer.request_.responseFile->c_str(), "wb");
        if (!transfer.download_) {
            // The file system's own reason (a full disk, no permission), so the
            // user is told what went wrong here rather than on the network.
            transfer.localError_ = platform::Error::posix(errno);
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // A short write fails the transfer with the file system's reason, or EIO when errno has none.
    if (std::fwrite(data, 1, bytes, transfer.download_) != bytes) {
        transfer.localError_ = platform::Error::posix(errno != 0 ? errno : EIO);
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

std::size_t CurlTransfer::onRead(char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t room = size * count;
    const std::string& prefix = transfer.request_.bodyPrefix;
    const std::string& suffix = transfer.request_.bodySuffix;
    const auto fileStart = static_cast<std::int64_t>(prefix.size());
    const std::int64_t fileEnd = fileStart + transfer.fileLength_;
    const std::int64_t at = transfer.uploadSent_;
    std::size_t given = 0;
    // The upload is three parts in turn, chosen by how much is sent so far: with a 10-byte prefix,
    // 100-byte file range and 5-byte suffix, offsets 0-9 are prefix, 10-109 file, 110-114 suffix.
    if (at < fileStart) {
        given = std::min(room, static_cast<std::size_t>(fileStart - at));
        std::memcpy(buffer, prefix.data() + at, given);
    } else if (at < fileEnd) {
        // Reads never pass the range's end, even if the file has more bytes.
        given = std::fread(buffer, 1, std::min(room, static_cast<std::size_t>(fileEnd - at)), transfer.upload_);
        if (given == 0) {
            // The file failed, or ended before the length it had when the
            // transfer began.
            transfer.localError_ = HttpError::make(HttpError::CannotOpenFile);
            return CURL_READFUNC_ABORT;
        }
    } else if (const auto inSuffix = static_cast<std::size_t>(at - fileEnd); inSuffix < suffix.size()) {
        given = std::min(room, suffix.size() - inSuffix);
        std::memcpy(buffer, suffix.data() + inSuffix, given);
    }
    // Past the suffix nothing is given, and returning 0 tells libcurl the upload is complete.
    transfer.uploadSent_ += static_cast<std::int64_t>(given);
    return given;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim status) starts afresh.
        transfer.response_.headers = HttpHeaders();
        transfer.response_.body.clear();
        // received_ restarts too, so isShort compares against this answer's body only.
        transfer.received_ = 0;
        return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return bytes;
    std::string value = line.substr(colon + 1);
    const auto start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? std::string() : value.substr(start);
    transfer.response_.headers.add(line.substr(0, colon), value);
    return bytes;
}

int CurlTransfer::onProgress(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow)
{
    auto& transfer = *static_cast<CurlTransfer*>(self);
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which errorFor maps to
    // Cancelled.
    if (transfer.isCancelled())
        return 1;
    if (!transfer.progress_)
        return 0;
    const bool upload = transfer.reportsUpload();
    const std::int64_t done = upload ? ulNow : dlNow;
    // libcurl may give 0 for an upload total it has not learned yet; the size worked out in
    // prepare is used then.
    const std::int64_t expected = upload ? (ulTotal > 0 ? ulTotal : transfer.uploadSize_) : dlTotal;
    if (done == transfer.lastReported_)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - transfer.lastReportTime_ < ProgressInterval && done != expected)
        return 0;
    transfer.lastReportTime_ = now;
    transfer.postProgress(done, expected);
    return 0;
}

void CurlTransfer::postProgress(std::int64_t done, std::int64_t expected)
{
    lastReported_ = done;
    // The task holds its own reference to the progress callback, so it can run after finish has
    // moved progress_ away.
    platform::MainQueue::main().post([progress = progress_, done, expected] { (*progress)(done, expected); });
}

bool CurlTransfer::isShort() const
{
    // HEAD, 204 and 304 answers carry no body whatever Content-Length says.
    if (request_.method == "HEAD" || response_.status == 204 || response_.status == 304)
        return false;
    auto length = response_.headers.value("Content-Length");
    // A missing, empty or non-digit length, such as -1, cannot prove the body short.
    if (!length || length->empty() || length->find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Example: Content-Length 500 with 320 bytes received is short.
    return received_ < std::stoll(*length);
}

platform::Error CurlTransfer::errorFor(int curlResult) const
{
    // A callback's own error comes first, since libcurl then reports only a generic write, read or
    // abort code.
    if (localError_)
        return *localError_;
    switch (static_cast<CURLcode>(curlResult)) {
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::make(HttpError::Cancelled);
    case CURLE_URL_MALFORMAT:
        return HttpError::make(HttpError::BadURL);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpError::make(HttpError::UnsupportedURL);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::make(HttpError::CannotFindHost);
    case CURLE_COULDNT_CONNECT:
        return HttpError::make(HttpError::CannotConnectToHost);
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::make(HttpError::TimedOut);
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::make(HttpError::TooManyRedirects);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpError::make(HttpError::ServerCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
        return HttpError::make(HttpError::SecureConnectionFailed);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return HttpError::make(HttpError::NetworkConnectionLost);
    case CURLE_WEIRD_SERVER_REPLY:
        return HttpError::make(HttpError::BadServerResponse);
    case CURLE_READ_ERROR:
        return HttpError::make(HttpError::CannotOpenFile);
    case CURLE_WRITE_ERROR:
        return HttpError::make(HttpError::CannotWriteToFile);
    default:
        return HttpError::make(HttpError::Unknown);
    }
}

void CurlTransfer::finish(int curlResult, bool cancelled)
{
    // Closing first makes a failed flush of buffered data count as an error before the outcome is
    // decided.
    if (download_) {
        if (std::fclose(download_) != 0 && !localError_)
            localError_ = platform::Error::posix(errno != 0 ? errno : EIO);
        download_ = nullptr;
    }

    if (cancelled) {
        response_.transportError = HttpError::make(HttpError::Cancelled);
    } else if (curlResult != CURLE_OK || localError_) {
        response_.transportError = errorFor(curlResult);
    } else if (easy_) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response_.status);
    }

    if (!response_.transportError && response_.isSuccess() && isShort()) {
        // libcurl lets a body that ends early pass in some cases (a connection
        // closed cleanly mid-body): what arrived is not the answer.
        response_.transportError = HttpError::make(HttpError::NetworkConnectionLost);
    }
    if (response_.transportError) {
        // With an error the status is always 0, so a failed transfer never looks like an answer.
        response_.status = 0;
    } else if (response_.isSuccess() && request_.responseFile && received_ == 0) {
        // An empty body still makes the file, so the caller finds what it asked for.
        if (std::FILE* empty = std::fopen(request_.responseFile->c_str(), "wb"))
            std::fclose(empty);
        else {
            response_.transportError = HttpError::make(HttpError::CannotCreateFile);
            response_.status = 0;
        }
    }

    // A successful transfer ends with one report of the full total, unless that total was posted
    // already.
    if (progress_ && response_.isSuccess()) {
        const std::int64_t total = reportsUpload() ? uploadSize_ : received_;
        if (lastReported_ != total)
            postProgress(total, total);
    }
    // completion_ and progress_ are moved out here, so finish must run only once per transfer; the
    // ExternalWorkEnd ends the external work when this task is destroyed, run or not.
    platform::MainQueue::main().post([completion = std::move(completion_), progress = std::move(progress_),
                                         response = std::move(response_),
                                         workEnd = std::make_shared<ExternalWorkEnd>()]() mutable {
            (*completion)(std::move(response));
            // The progress block goes with the completion, on this thread.
            progress.reset();
        });
}

}  // namespace services::http
