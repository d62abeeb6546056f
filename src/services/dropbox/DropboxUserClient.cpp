/*
 * Talks to the Dropbox files routes for one linked account. Each public call builds a request, and
 * send gives it a default retry policy and hands it to the OAuth session, which signs it and
 * passes it to the HTTP client. Handler lambdas turn each answer into parsed metadata, a listing
 * or a DropboxError, and call the caller's completion. Listing walks the pages through
 * gatherPages. An upload goes either as one request or through a DropboxSessionUpload, depending
 * on its size, and its result passes through acceptingOwnFile. The lambdas capture
 * shared_from_this, so the client must already be owned by a shared_ptr before any call.
 */
#include "services/dropbox/DropboxUserClient.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "services/auth/OAuthError.h"
#include "services/auth/OAuthSession.h"
#include "services/dropbox/DropboxContentHash.h"
#include "services/dropbox/DropboxSessionUpload.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "services/http/RetryPolicy.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace services::dropbox {

namespace {

// Content routes carry their JSON argument in the Dropbox-API-Arg header, not in the body, so the
// body stays free for the file bytes. The caller fills in the body, or the response file.
http::HttpRequest contentRequest(const std::string& url, const nlohmann::json& argument)
{
    http::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.set("Dropbox-API-Arg", dropboxHeaderArgument(argument));
    return request;
}

// Answers whose body is the metadata itself, or holds it under "metadata".
std::optional<DropboxMetadata> metadataFrom(const nlohmann::json& json)
{
    // When a "metadata" member is present, only that member is parsed. There is no fallback to the
    // whole body if the member does not parse.
    if (json.is_object() && json.contains("metadata"))
        return DropboxMetadata::fromJson(json["metadata"]);
    return DropboxMetadata::fromJson(json);
}

// The metadata a content-download answer carries in its Dropbox-API-Result header.
std::optional<DropboxMetadata> resultMetadata(const http::HttpResponse& response)
{
    // A missing header is parsed as empty text. Exceptions are turned off, so bad JSON does not
    // throw, and whether anything comes of it is left to DropboxMetadata::fromJson.
    auto header = response.headers.value("Dropbox-API-Result");
    auto json = nlohmann::json::parse(header.value_or(""), nullptr, /*allow_exceptions=*/false);
    return DropboxMetadata::fromJson(json);
}

// Wraps a listing completion as a response handler that calls it once. A failed status or
// transport error becomes DropboxError::fromResponse. A body that is not JSON, or not a listing,
// becomes badResponse.
std::function<void(http::HttpResponse)> listHandler(DropboxUserClient::ListFolderCompletion completion)
{
    return [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, DropboxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        // A response with no parseable JSON skips fromJson and falls straight to badResponse.
        auto result = json ? DropboxListFolderResult::fromJson(*json) : std::nullopt;
        if (!result)
            completion(std::nullopt, DropboxError::badResponse());
        else
            completion(std::move(result), std::nullopt);
    };
}

// For the RPC answers whose body is metadata (uploads, deletes).
std::function<void(http::HttpResponse)> metadataHandler(DropboxUserClient::MetadataCompletion completion)
{
    // Works the same way as listHandler, but parses metadata through metadataFrom, so both bare
    // and wrapped metadata bodies are accepted.
    return [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, DropboxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        auto metadata = json ? metadataFrom(*json) : std::nullopt;
        if (!metadata)
            completion(std::nullopt, DropboxError::badResponse());
        else
            completion(std::move(metadata), std::nullopt);
    };
}

}  // namespace

// Keeps a reference to the HTTP client, so that client must outlive this object. The session is
// shared with whoever else holds it.
DropboxUserClient::DropboxUserClient(DropboxEndpoints endpoints, http::HttpClient& http,
    std::shared_ptr<auth::OAuthSession> session)
    : endpoints_(std::move(endpoints))
    , http_(http)
    , session_(std::move(session))
{
}

// Every route in this file goes through here. The returned task is whatever the session gives back
// for the signed request.
std::shared_ptr<http::HttpTask> DropboxUserClient::send(http::HttpRequest request, ResponseHandler handler,
    ByteProgress progress)
{
    // Dropbox asks to be tried again on 429 (with Retry-After) and on its 5xx.
    if (!request.retry)
        request.retry = http::RetryPolicy {};
    // The request keeps this client alive until it ends, so its completion always comes.
    return session_->sendAuthorized(http_, std::move(request),
        [self = shared_from_this(), handler = std::move(handler)](http::HttpResponse response) {
            // Capturing self in this lambda is what holds the client alive. The handler itself is
            // run unchanged.
            handler(std::move(response));
        },
        std::move(progress));
}

// The HTTP layer reports running totals, while callers want the size of each step as well. For
// example, reports of 100 and then 250 bytes done become chunks of 100 and 150. The lambda is
// mutable so that last survives from one report to the next.
DropboxUserClient::ByteProgress DropboxUserClient::byteProgress(Progress progress)
{
    // No caller progress means no byte callback at all, rather than one that does nothing.
    if (!progress)
        return {};
    return [progress = std::move(progress), last = std::int64_t(0)](std::int64_t done, std::int64_t expected) mutable {
        const std::int64_t chunk = done - last;
        last = done;
        progress(chunk, done, expected);
    };
}

// Answers with only the first page. The caller follows the cursor with listFolderContinue, or uses
// listFolderToEnd instead.
void DropboxUserClient::listFolder(const std::string& path, ListFolderCompletion completion)
{
    send(http::HttpRequest::json("POST", endpoints_.apiUrl + "/2/files/list_folder", { { "path", path } }),
        listHandler(std::move(completion)));
}

void DropboxUserClient::listFolderContinue(const std::string& cursor, ListFolderCompletion completion)
{
    send(http::HttpRequest::json("POST", endpoints_.apiUrl + "/2/files/list_folder/continue", { { "cursor", cursor } }),
        listHandler(std::move(completion)));
}

void DropboxUserClient::listFolderToEnd(const std::string& path, ListFolderCompletion completion)
{
    // A fresh accumulator is shared by every page of this one listing.
    listFolder(path, gatherPages(std::make_shared<DropboxListFolderResult>(), std::move(completion)));
}

// Builds the completion for one page. It appends the page's entries to gathered, then either
// finishes or asks for the next page with a new completion of the same kind. For example, a first
// page of 3 entries with hasMore and cursor "c1" leads to continue("c1"). A second page of 2
// entries without hasMore then completes with all 5 entries and the last page's cursor.
DropboxUserClient::ListFolderCompletion DropboxUserClient::gatherPages(
    std::shared_ptr<DropboxListFolderResult> gathered, ListFolderCompletion completion)
{
    return [self = shared_from_this(), gathered, completion = std::move(completion)](
               std::optional<DropboxListFolderResult> page, std::optional<DropboxError> error) mutable {
        // The first failed page ends the listing. The entries gathered so far are dropped, not
        // handed back.
        if (!page) {
            completion(std::nullopt, std::move(error));
            return;
        }
        for (auto& entry : page->entries)
            gathered->entries.push_back(std::move(entry));
        // The cursor is kept even on the last page, so the caller can later ask
        // list_folder/continue for changes.
        gathered->cursor = page->cursor;
        // A service that says there is more but gives no cursor to get it
        // would otherwise leave the listing silently short.
        if (page->hasMore && page->cursor.empty()) {
            completion(std::nullopt, DropboxError::badResponse());
            return;
        }
        if (!page->hasMore) {
            completion(std::move(*gathered), std::nullopt);
            return;
        }
        auto cursor = page->cursor;
        // The page's cursor is copied before the call, and self keeps the client alive across the
        // chain of requests.
        self->listFolderContinue(cursor, self->gatherPages(gathered, std::move(completion)));
    };
}

// Downloads into localPath, refusing up front when the file exists and overwrite is false. The
// answer's metadata comes from the Dropbox-API-Result header.
std::shared_ptr<http::HttpTask> DropboxUserClient::download(const std::string& path, const std::string& localPath,
    bool overwrite, MetadataCompletion completion, Progress progress)
{
    std::error_code ignored;
    // The error code swallows filesystem failures: if existence cannot be checked, the download
    // goes ahead.
    if (!overwrite && std::filesystem::exists(localPath, ignored)) {
        DropboxError error;
        error.kind = DropboxError::Kind::Transport;
        error.error = http::HttpError::make(http::HttpError::CannotCreateFile);
        // The error is posted to the main queue instead of being called here, so the completion
        // still runs after download has returned.
        platform::MainQueue::main().async(
            [completion = std::move(completion), error = std::move(error)] { completion(std::nullopt, error); });
        // The returned task follows no request, since nothing is sent.
        return std::make_shared<http::HttpTask>();
    }
    auto request = contentRequest(endpoints_.contentUrl + "/2/files/download", { { "path", path } });
    request.responseFile = localPath;
    // The file is put in place only once its metadata has been read and
    // tells of the bytes that came, so what the caller is told is what is on
    // disk: a failure leaves the destination as it was.
    request.checkDownload = [](const http::HttpResponse& answer,
                                const std::string& received) -> std::optional<platform::Error> {
        // The check holds the received file's size against the size in the header metadata. A
        // missing header, a folder entry, an unreadable size or any mismatch all count as a bad
        // server response.
        auto metadata = resultMetadata(answer);
        std::error_code failed;
        const auto size = std::filesystem::file_size(received, failed);
        if (!metadata || !metadata->isFile() || failed || static_cast<std::int64_t>(size) != metadata->size)
            return http::HttpError::make(http::HttpError::BadServerResponse);
        return std::nullopt;
    };
    auto handle = [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            auto error = DropboxError::fromResponse(response);
            // A failed check surfaces as a BadServerResponse transport error. It is reclassified
            // here so callers see BadResponse rather than a network failure.
            if (response.transportError && response.transportError->domain() == http::HttpError::Domain
                && response.transportError->code() == http::HttpError::BadServerResponse)
                error.kind = DropboxError::Kind::BadResponse;
            completion(std::nullopt, std::move(error));
            return;
        }
        // Success hands on the header metadata as parsed again here, without checking that it
        // parsed. The check above has already required it.
        completion(resultMetadata(response), std::nullopt);
    };
    return send(std::move(request), std::move(handle), byteProgress(std::move(progress)));
}

// Reads the local file's size first, then routes by size. A file larger than singleUploadLimit_
// goes through an upload session, and anything else goes in a single files/upload request.
std::shared_ptr<http::HttpTask> DropboxUserClient::upload(const std::string& path, const DropboxWriteMode& mode,
    const std::string& localPath, MetadataCompletion completion, Progress progress)
{
    std::error_code failed;
    // A path that is not a regular file, such as a folder or a missing path, gives -1. A size
    // lookup that fails after the type check is caught by failed.
    const auto size = std::filesystem::is_regular_file(localPath, failed)
        ? static_cast<std::int64_t>(std::filesystem::file_size(localPath, failed))
        : -1;
    if (size < 0 || failed) {
        DropboxError error;
        error.kind = DropboxError::Kind::Transport;
        error.error = http::HttpError::make(http::HttpError::CannotOpenFile);
        // Posted to the main queue for the same reason as the download refusal: the completion
        // must come after the call returns.
        platform::MainQueue::main().async(
            [completion = std::move(completion), error = std::move(error)] { completion(std::nullopt, error); });
        return std::make_shared<http::HttpTask>();
    }
    // The outer task is returned at once and follows the real request or session, so cancelling it
    // reaches whichever is running.
    auto task = std::make_shared<http::HttpTask>();
    auto done = acceptingOwnFile(path, localPath, size, task, std::move(completion));
    // The comparison is strictly greater than. With the default limit, a file of exactly 150 MiB
    // still goes in one request.
    if (size > singleUploadLimit_) {
        auto upload = std::make_shared<DropboxSessionUpload>(shared_from_this(), path, mode, localPath, size,
            sessionChunkSize_, std::move(done), std::move(progress));
        task->follow(upload->task());
        upload->start();
        return task;
    }
    nlohmann::json argument = { { "path", path } };
    // The add mode is the service's default, so it goes unsaid.
    if (mode.kind != DropboxWriteMode::Kind::Add)
        argument["mode"] = mode.toJson();
    // The file is streamed as the raw body, with its target and mode in the argument header.
    auto request = contentRequest(endpoints_.contentUrl + "/2/files/upload", argument);
    request.headers.set("Content-Type", "application/octet-stream");
    request.bodyFile = localPath;
    task->follow(send(std::move(request), metadataHandler(std::move(done)), byteProgress(std::move(progress))));
    return task;
}

// Wraps an upload completion to tell a lost answer apart from a real conflict. On the two route
// errors that an unanswered earlier attempt could have caused, it fetches the metadata at the path
// and compares it with the local file.
DropboxUserClient::MetadataCompletion DropboxUserClient::acceptingOwnFile(const std::string& path,
    const std::string& localPath, std::int64_t size, std::shared_ptr<http::HttpTask> task, MetadataCompletion completion)
{
    return [self = shared_from_this(), path, localPath, size, task, completion = std::move(completion)](
               std::optional<DropboxMetadata> metadata, std::optional<DropboxError> error) {
        // The path taken, or a session already finished, after an attempt of
        // this very upload whose answer was lost: perhaps that attempt's
        // doing. Any other meeting with a file there is a conflict the user
        // decides.
        const bool mayBeOwn = error && error->isRouteError() && error->earlierAttemptUnanswered
            && (error->summary.rfind("path/conflict/file/", 0) == 0
                || error->summary.rfind("lookup_failed/not_found/", 0) == 0);
        // Success, any other error, or a cancelled task passes straight through to the caller.
        if (metadata || !mayBeOwn || task->isCancelled()) {
            completion(std::move(metadata), std::move(error));
            return;
        }
        task->follow(self->getMetadata(path,
            [localPath, size, completion, error](std::optional<DropboxMetadata> there, std::optional<DropboxError>) {
                // An empty content hash is never taken as a match. The local file is hashed again
                // here, at completion time, so a file changed since sending counts as different.
                const bool same = there && there->isFile() && there->size == size && !there->contentHash.empty()
                    && DropboxContentHash::ofFile(localPath) == there->contentHash;
                if (same)
                    completion(std::move(there), std::nullopt);
                else
                    completion(std::nullopt, error);
            }));
    };
}

// The only plain RPC route here that hands back its task, since acceptingOwnFile follows it.
std::shared_ptr<http::HttpTask> DropboxUserClient::getMetadata(const std::string& path, MetadataCompletion completion)
{
    return send(http::HttpRequest::json("POST", endpoints_.apiUrl + "/2/files/get_metadata", { { "path", path } }),
        metadataHandler(std::move(completion)));
}

void DropboxUserClient::deleteV2(const std::string& path, MetadataCompletion completion)
{
    send(http::HttpRequest::json("POST", endpoints_.apiUrl + "/2/files/delete_v2", { { "path", path } }),
        metadataHandler(std::move(completion)));
}

void DropboxUserClient::moveV2(const std::string& from, const std::string& to, MetadataCompletion completion)
{
    // With autorename false, a taken destination is answered with an error and the item is not
    // renamed.
    send(http::HttpRequest::json("POST", endpoints_.apiUrl + "/2/files/move_v2",
             { { "from_path", from }, { "to_path", to }, { "autorename", false } }),
        metadataHandler(std::move(completion)));
}

}  // namespace services::dropbox
