/*
 * Runs a chunked upload session as a chain of callbacks. `start` sends the first chunk to the
 * start route. Each success in `chunkAnswered` moves `offset_` on by one chunk and sends the next
 * chunk to `append_v2`, and `finish` commits once `offset_` reaches `size_`. Failures that name
 * the service's offset go through `resumeAt`, which moves `offset_` and re-enters the same chain.
 * Every other failure, and a cancellation checked before each request, ends in the completion. All
 * requests are followed by one `HttpTask`, so cancelling it reaches whichever step is running.
 */
#include "services/dropbox/DropboxSessionUpload.h"

#include "services/http/HttpError.h"
#include "services/http/HttpRequest.h"
#include "services/http/HttpResponse.h"
#include "services/http/HttpTask.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace services::dropbox {

namespace {

// More offset corrections than this in one upload is a service going back and
// forth, not a lost answer.
constexpr int MostResumes = 5;

// The offset the service holds, from an incorrect_offset error: of an append
// ({"error": {".tag": "incorrect_offset", "correct_offset"}}) or of a finish,
// where it is the reason its session lookup failed.
std::optional<std::int64_t> correctOffset(const http::HttpResponse& response)
{
    // Only a 409 route error can carry an offset.
    if (response.status != 409)
        return std::nullopt;
    auto json = response.json();
    if (!json || !json->is_object() || !json->contains("error") || !(*json)["error"].is_object())
        return std::nullopt;
    const nlohmann::json* error = &(*json)["error"];
    // A finish wraps the offset error one level down under `lookup_failed`, so stepping into it
    // lets the single check below handle both shapes.
    if (error->value(".tag", "") == "lookup_failed" && error->contains("lookup_failed")
        && (*error)["lookup_failed"].is_object())
        error = &(*error)["lookup_failed"];
    if (error->value(".tag", "") != "incorrect_offset" || !error->contains("correct_offset")
        || !(*error)["correct_offset"].is_number_integer())
        return std::nullopt;
    return (*error)["correct_offset"].get<std::int64_t>();
}

bool isClosedSession(const http::HttpResponse& response)
{
    auto json = response.json();
    // The `closed` tag is read only at the top level of the error object.
    return response.status == 409 && json && json->is_object() && json->contains("error")
        && (*json)["error"].is_object() && (*json)["error"].value(".tag", "") == "closed";
}

}  // namespace

DropboxSessionUpload::DropboxSessionUpload(std::shared_ptr<DropboxUserClient> client, std::string path,
    DropboxWriteMode mode, std::string localPath, std::int64_t size, std::int64_t chunkSize,
    DropboxUserClient::MetadataCompletion completion, DropboxUserClient::Progress progress)
    : client_(std::move(client))
    , path_(std::move(path))
    , mode_(std::move(mode))
    , localPath_(std::move(localPath))
    , size_(size)
    , chunkSize_(std::max<std::int64_t>(chunkSize, 1))
    , completion_(std::move(completion))
    , progress_(std::move(progress))
    , task_(std::make_shared<http::HttpTask>())
{
}

void DropboxSessionUpload::start()
{
    sendChunk();
}

bool DropboxSessionUpload::stopIfCancelled()
{
    if (!task_->isCancelled())
        return false;
    DropboxError error;
    // A cancellation is reported as a transport error with the `Cancelled` code and no HTTP
    // status.
    error.kind = DropboxError::Kind::Transport;
    error.error = http::HttpError::make(http::HttpError::Cancelled);
    completion_(std::nullopt, std::move(error));
    return true;
}

void DropboxSessionUpload::report(std::int64_t sent)
{
    // A chunk sent again counts only past what was reported already.
    if (!progress_ || sent <= reported_)
        return;
    // For example, with 8 MiB reported and a chunk resent from 6 MiB that has sent 3 MiB, `sent`
    // is 9 MiB and only 1 MiB is reported.
    const std::int64_t chunk = sent - reported_;
    reported_ = sent;
    progress_(chunk, sent, size_);
}

void DropboxSessionUpload::sendChunk()
{
    if (stopIfCancelled())
        return;
    // For a 10 MiB file with 4 MiB chunks at offset 8 MiB, `length` is 2 MiB and `closing` is
    // true. A file that fits in one chunk is closed by the start request itself.
    const std::int64_t length = std::min(chunkSize_, size_ - offset_);
    const bool closing = offset_ + length >= size_;
    nlohmann::json argument = { { "close", closing } };
    std::string route = "/2/files/upload_session/start";
    // Before a session exists the start route takes no cursor. Appends name the session and the
    // offset the service should hold.
    if (!sessionId_.empty()) {
        route = "/2/files/upload_session/append_v2";
        argument["cursor"] = { { "session_id", sessionId_ }, { "offset", offset_ } };
    }
    http::HttpRequest request;
    request.method = "POST";
    request.url = client_->endpoints().contentUrl + route;
    request.headers.set("Dropbox-API-Arg", dropboxHeaderArgument(argument));
    request.headers.set("Content-Type", "application/octet-stream");
    // The body is a slice of the file on disk, read as it is sent.
    request.bodyFile = localPath_;
    request.bodyFileOffset = offset_;
    request.bodyFileLength = length;
    // The progress callback's count is relative to this chunk, so the chunk's starting offset is
    // captured here; `offset_` itself can change before those callbacks run.
    const std::int64_t from = offset_;
    // Every step holds the upload until its answer, so it lives to the end.
    task_->follow(client_->send(std::move(request),
        [self = shared_from_this(), closing](http::HttpResponse response) {
            self->chunkAnswered(std::move(response), closing);
        },
        [weak = weak_from_this(), from](std::int64_t done, std::int64_t) {
            // The weak pointer keeps progress reports from holding the upload alive.
            if (auto self = weak.lock())
                self->report(from + done);
        }));
}

void DropboxSessionUpload::chunkAnswered(http::HttpResponse response, bool closing)
{
    if (!response.isSuccess()) {
        // The session took the last chunk already and closed: the answer that
        // said so was lost, and the request went again.
        if (closing && !sessionId_.empty() && isClosedSession(response)) {
            finish();
            return;
        }
        // A failed start has no session to resume, so its error goes straight to the completion.
        if (!sessionId_.empty() && resumeAt(response))
            return;
        completion_(std::nullopt, DropboxError::fromResponse(response));
        return;
    }
    if (sessionId_.empty()) {
        auto json = response.json();
        // Every later request names this session, so an answer without a non-empty id cannot go
        // on.
        if (!json || !json->is_object() || !(*json)["session_id"].is_string()
            || (*json)["session_id"].get<std::string>().empty()) {
            completion_(std::nullopt, DropboxError::badResponse());
            return;
        }
        sessionId_ = (*json)["session_id"].get<std::string>();
    }
    // The last chunk is clamped, so 8 MiB plus a 4 MiB chunk on a 10 MiB file gives 10 MiB. After
    // a resume, the offset need not be a multiple of the chunk size.
    offset_ = std::min(size_, offset_ + chunkSize_);
    report(offset_);
    if (offset_ >= size_)
        finish();
    else
        sendChunk();
}

bool DropboxSessionUpload::resumeAt(const http::HttpResponse& response)
{
    auto correct = correctOffset(response);
    // Offsets outside 0 to `size_`, or a sixth correction, are refused, and the caller then
    // reports the error.
    if (!correct || *correct < 0 || *correct > size_ || resumes_ >= MostResumes)
        return false;
    ++resumes_;
    offset_ = *correct;
    // A corrected offset equal to the size means the service holds every byte, so the upload goes
    // straight to the finish.
    if (offset_ >= size_)
        finish();
    else
        sendChunk();
    return true;
}

void DropboxSessionUpload::finish()
{
    if (stopIfCancelled())
        return;
    nlohmann::json commit = { { "path", path_ } };
    // The add mode is the service's default, so it goes unsaid.
    if (mode_.kind != DropboxWriteMode::Kind::Add)
        commit["mode"] = mode_.toJson();
    // The cursor offset is the whole file size, the byte count the session must hold for the
    // commit.
    const nlohmann::json argument = { { "cursor", { { "session_id", sessionId_ }, { "offset", size_ } } },
        { "commit", commit } };
    http::HttpRequest request;
    request.method = "POST";
    request.url = client_->endpoints().contentUrl + "/2/files/upload_session/finish";
    request.headers.set("Dropbox-API-Arg", dropboxHeaderArgument(argument));
    request.headers.set("Content-Type", "application/octet-stream");
    task_->follow(client_->send(std::move(request), [self = shared_from_this()](http::HttpResponse response) {
        if (!response.isSuccess()) {
            // A finish refused because of the offset either resends from the service's offset or,
            // when that offset equals the size, tries the finish again.
            if (self->resumeAt(response))
                return;
            self->completion_(std::nullopt, DropboxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        // A success whose body does not parse into metadata is reported as a bad response.
        auto metadata = json ? DropboxMetadata::fromJson(*json) : std::nullopt;
        if (!metadata)
            self->completion_(std::nullopt, DropboxError::badResponse());
        else
            self->completion_(std::move(metadata), std::nullopt);
    }));
}

}  // namespace services::dropbox
