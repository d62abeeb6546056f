/*
 * Calls the Google Drive REST API. Each method builds an HttpRequest, and send adds the service's
 * retry policy. It then sends the request straight to the HTTP client or, when an authorizer is
 * set, through sendSigned, which fetches a bearer token and tries once more after a 401. Uploads
 * are resumable: upload opens a session, sendContent puts the bytes, and resumeContent asks the
 * session what it holds after an interruption. errorOf, fileAnswer and fileHandler turn answers
 * into DriveFile values or platform errors. One HttpTask per call follows each inner request in
 * turn. pendingCreates_ maps a parent id and name to an id set aside for a file being created.
 */
#include "services/google/DriveService.h"

#include "platform/base/Url.h"
#include "services/HexDigest.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "services/http/HttpTask.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>

namespace services::google {

namespace {

std::string queryValue(const std::string& text)
{
    // Everything except unreserved characters is percent-encoded, so that "&", "=", quotes and
    // spaces in a query or id cannot break the URL's structure.
    return platform::Url::percentEncode(text, "-._~");
}

// The reasons Drive gives for its rate limits, to be tried again after a wait
// (https://developers.google.com/drive/api/guides/handle-errors and
// https://developers.google.com/drive/api/guides/limits).
bool isRateLimit(const http::HttpResponse& response)
{
    // Only a 403 is looked at. A 429 or 5xx is left to the rest of the retry policy.
    if (response.status != 403)
        return false;
    auto reason = DriveService::errorReason(response);
    return reason == "rateLimitExceeded" || reason == "userRateLimitExceeded";
}

}  // namespace

// A failed answer goes through errorOf. A success whose body does not parse as a DriveFile becomes
// BadServerResponse.
DriveService::ResponseHandler DriveService::fileHandler(FileCompletion completion)
{
    return [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, errorOf(response));
            return;
        }
        auto json = response.json();
        auto file = json ? DriveFile::fromJson(*json) : std::nullopt;
        if (!file)
            completion(std::nullopt, http::HttpError::make(http::HttpError::BadServerResponse));
        else
            completion(std::move(file), std::nullopt);
    };
}

// Follows error.errors[0].reason in Drive's error body. Any missing step, wrong type or empty
// array gives nullopt instead of throwing.
std::optional<std::string> DriveService::errorReason(const http::HttpResponse& response)
{
    auto json = response.json();
    if (!json || !json->is_object())
        return std::nullopt;
    auto error = json->find("error");
    if (error == json->end() || !error->is_object())
        return std::nullopt;
    auto errors = error->find("errors");
    if (errors == error->end() || !errors->is_array() || errors->empty() || !(*errors)[0].is_object())
        return std::nullopt;
    auto reason = (*errors)[0].find("reason");
    if (reason == (*errors)[0].end() || !reason->is_string())
        return std::nullopt;
    return reason->get<std::string>();
}

// A transport error wins over any status. A success passed in here gives BadServerResponse.
// Otherwise the message is error.message, then the reason, then empty, carried with the HTTP
// status.
platform::Error DriveService::errorOf(const http::HttpResponse& response)
{
    if (response.transportError)
        return *response.transportError;
    if (response.isSuccess())
        return http::HttpError::make(http::HttpError::BadServerResponse);
    std::string message;
    if (auto json = response.json(); json && json->is_object()) {
        auto error = json->find("error");
        if (error != json->end() && error->is_object()) {
            auto text = error->find("message");
            if (text != error->end() && text->is_string())
                message = text->get<std::string>();
        }
    }
    if (message.empty())
        message = errorReason(response).value_or("");
    return http::HttpError::status(response.status, message);
}

DriveService::DriveService()
    : DriveService(GoogleDriveEndpoints::fromSettings(ServiceSettings::shared()), http::HttpClient::shared())
{
}

DriveService::DriveService(GoogleDriveEndpoints endpoints, http::HttpClient& http)
    : endpoints_(std::move(endpoints))
    , http_(http)
{
    // Installs the rate-limit test, so that 403 answers with those reasons are retried like the
    // policy's own cases.
    retryPolicy_.alsoRetry = isRateLimit;
}

// Requests without an authorizer go out unsigned. The returned task is made to follow each inner
// request, including a retry after a refused token.
std::shared_ptr<http::HttpTask> DriveService::send(http::HttpRequest request, ResponseHandler handler,
    ByteProgress progress)
{
    // A request with a policy of its own keeps it.
    if (retryEnabled_ && !request.retry)
        request.retry = retryPolicy_;
    auto task = std::make_shared<http::HttpTask>();
    if (!authorizer_) {
        task->follow(http_.send(std::move(request), std::move(handler), std::move(progress)));
        return task;
    }
    // nullopt here means this is the first attempt, with no earlier 401 to fall back on.
    sendSigned(std::move(request), std::move(handler), std::move(progress), task, std::nullopt);
    return task;
}

void DriveService::sendSigned(http::HttpRequest request, ResponseHandler handler, ByteProgress progress,
    std::shared_ptr<http::HttpTask> task, std::optional<http::HttpResponse> refusal)
{
    // The authorizer is copied so that the checks below compare against the one that issued the
    // token, even if authorizer_ is replaced in the meantime.
    auto authorizer = authorizer_;
    // Each call keeps the service alive until it ends, so its completion always comes.
    authorizer->accessToken([self = shared_from_this(), request = std::move(request), authorizer,
                                handler = std::move(handler), progress = std::move(progress), task,
                                refusal = std::move(refusal)](
                                std::optional<std::string> token, std::optional<platform::Error> error) mutable {
        // A cancellation during the token wait is reported as a Cancelled transport error without
        // sending.
        if (task->isCancelled()) {
            http::HttpResponse response;
            response.transportError = http::HttpError::make(http::HttpError::Cancelled);
            handler(std::move(response));
            return;
        }
        // No token and no error, as the base Authorizer gives, is not an error: the request is
        // then sent without a bearer token.
        if (!token && error) {
            const bool refused = auth::OAuthError::is(*error, auth::OAuthError::InvalidGrant);
            // A refused refresh token ends the sign-in: the next use signs in again.
            if (refused && self->authorizer_ == authorizer)
                self->authorizer_ = nullptr;
            // A refresh that failed for another reason leaves Drive's own
            // refusal as the answer.
            if (refusal && !refused) {
                handler(std::move(*refusal));
                return;
            }
            http::HttpResponse response;
            response.transportError = *error;
            handler(std::move(response));
            return;
        }
        // The unsigned request is kept, so a retry can be signed afresh with a new token.
        auto attempt = request;
        if (token)
            attempt.setBearerToken(*token);
        const bool retried = refusal.has_value();
        task->follow(self->http_.send(std::move(attempt),
            [self, authorizer, request, handler = std::move(handler), progress, task, retried, token](
                http::HttpResponse response) mutable {
                // Anything but 401 is final here. Other failures were already retried by the
                // policy.
                if (response.status != 401) {
                    handler(std::move(response));
                    return;
                }
                // Passing the refused token lets an authorizer skip invalidating one that has
                // since been replaced.
                authorizer->invalidateAccessToken(token.value_or(""));
                // A token that expired or was revoked early gets one refresh and
                // the request once more, unseen; only a second refusal is told.
                if (retried || task->isCancelled() || self->authorizer_ != authorizer) {
                    handler(std::move(response));
                    return;
                }
                // The 401 is carried as the refusal, which marks the next round as the retry and
                // is the answer if the refresh fails.
                self->sendSigned(std::move(request), std::move(handler), std::move(progress), task, std::move(response));
            },
            progress));
    });
}

// Requests the first page, with the query and field list encoded and ListPageSize per page.
// listPage then gathers the rest.
void DriveService::listFiles(const std::string& query, const std::string& fields, FileListCompletion completion)
{
    std::string url = endpoints_.driveUrl + "/files?q=" + queryValue(query) + "&fields=" + queryValue(fields)
        + "&pageSize=" + std::to_string(ListPageSize);
    listPage(std::move(url), DriveFileList {}, std::move(completion));
}

// Each call fetches one page and appends it to merged. When shouldFetchNextPages_ is set and a
// token follows, it calls itself for the next page.
void DriveService::listPage(std::string url, DriveFileList merged, FileListCompletion completion)
{
    auto request = http::HttpRequest::get(url);
    send(std::move(request), [self = shared_from_this(), url, merged = std::move(merged),
                                 completion = std::move(completion)](http::HttpResponse response) mutable {
        // A failed page drops everything gathered so far.
        if (!response.isSuccess()) {
            completion(std::nullopt, errorOf(response));
            return;
        }
        auto json = response.json();
        auto page = json ? DriveFileList::fromJson(*json) : std::nullopt;
        if (!page) {
            completion(std::nullopt, http::HttpError::make(http::HttpError::BadServerResponse));
            return;
        }
        for (auto& file : page->files)
            merged.files.push_back(std::move(file));
        // When pages are not followed, the token is handed back so the caller can continue.
        merged.nextPageToken = page->nextPageToken;
        if (self->shouldFetchNextPages_ && page->nextPageToken && !page->nextPageToken->empty()) {
            // Cuts off any earlier page token before adding the new one. On the first page, find
            // gives npos and the whole URL is kept.
            auto base = url.substr(0, url.find("&pageToken="));
            // The token is cleared in the accumulator so that only the last page's token decides
            // what the caller sees.
            merged.nextPageToken.reset();
            self->listPage(base + "&pageToken=" + queryValue(*page->nextPageToken), std::move(merged),
                std::move(completion));
            return;
        }
        completion(std::move(merged), std::nullopt);
    });
}

std::shared_ptr<http::HttpTask> DriveService::downloadFile(const std::string& fileId, const std::string& localPath,
    Completion completion, FetchProgress progress, std::optional<DriveFile> expected)
{
    // alt=media asks for the file's bytes rather than its metadata. expected, if given, is checked
    // against the received file.
    return fetch(endpoints_.driveUrl + "/files/" + queryValue(fileId) + "?alt=media", localPath, std::move(completion),
        std::move(progress), std::move(expected));
}

std::shared_ptr<http::HttpTask> DriveService::exportFile(const std::string& fileId, const std::string& mimeType,
    const std::string& localPath, Completion completion, FetchProgress progress)
{
    // Exports use the export route with a target MIME type, and no expected size or checksum.
    return fetch(endpoints_.driveUrl + "/files/" + queryValue(fileId) + "/export?mimeType=" + queryValue(mimeType),
        localPath, std::move(completion), std::move(progress));
}

std::shared_ptr<http::HttpTask> DriveService::fetch(std::string url, const std::string& localPath, Completion completion,
    FetchProgress progress, std::optional<DriveFile> expected)
{
    auto request = http::HttpRequest::get(std::move(url));
    request.responseFile = localPath;
    // A check is installed only if there is something to compare. An expected file with neither
    // size nor checksum is accepted as received.
    if (expected && (expected->size || expected->md5Checksum)) {
        request.checkDownload = [expected = *expected](const http::HttpResponse&,
                                    const std::string& received) -> std::optional<platform::Error> {
            std::error_code failed;
            const auto size = static_cast<std::int64_t>(std::filesystem::file_size(received, failed));
            // A missing expected size skips the size test. A size that cannot be read fails it.
            bool whole = !failed && (!expected.size || size == *expected.size);
            if (whole && expected.md5Checksum) {
                auto md5 = md5OfFile(received);
                // The MD5 is compared as a hex digest through sameHexDigest rather than as plain
                // text.
                whole = md5 && sameHexDigest(*md5, *expected.md5Checksum);
            }
            if (!whole)
                return http::HttpError::make(http::HttpError::NetworkConnectionLost);
            return std::nullopt;
        };
    }
    ByteProgress bytes;
    if (progress) {
        // Turns running totals into chunk sizes, in the same way as the mutable last counter of
        // the Dropbox client: reports of 100 then 250 give chunks of 100 and 150.
        bytes = [progress = std::move(progress), last = std::int64_t(0)](std::int64_t done,
                    std::int64_t expected) mutable {
            const std::int64_t chunk = done - last;
            last = done;
            progress(chunk, done, expected);
        };
    }
    return send(std::move(request),
        [completion = std::move(completion)](http::HttpResponse response) {
            // The completion only receives an error or none. The downloaded bytes are in
            // localPath.
            completion(response.isSuccess() ? std::nullopt : std::optional<platform::Error>(errorOf(response)));
        },
        std::move(bytes));
}

std::shared_ptr<http::HttpTask> DriveService::generateIds(int count, IdsCompletion completion)
{
    // count is passed through unchecked. The ids are for Drive files, and createFile can use one
    // as metadata.id.
    auto request = http::HttpRequest::get(endpoints_.driveUrl + "/files/generateIds?count=" + std::to_string(count)
        + "&space=drive&type=files");
    return send(std::move(request), [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, errorOf(response));
            return;
        }
        auto json = response.json();
        auto ids = json ? DriveGeneratedIds::fromJson(*json) : std::nullopt;
        if (!ids)
            completion(std::nullopt, http::HttpError::make(http::HttpError::BadServerResponse));
        else
            completion(std::move(ids), std::nullopt);
    });
}

std::shared_ptr<http::HttpTask> DriveService::createFile(const DriveFile& metadata, const DriveUploadParameters& media,
    const std::string& fields, FileCompletion completion, UploadProgress progress)
{
    // Metadata goes in the session-opening request, and the response fields are chosen by the
    // caller.
    std::string url = endpoints_.uploadUrl + "/files?uploadType=resumable&fields=" + queryValue(fields);
    // Without a preset id a duplicate is not detectable, so the plain upload result is final.
    if (!metadata.id)
        return upload("POST", std::move(url), metadata, media, std::move(completion), std::move(progress));
    auto task = std::make_shared<http::HttpTask>();
    task->follow(upload("POST", std::move(url), metadata, media,
        [self = shared_from_this(), task, metadata, media, completion = std::move(completion), progress](
            std::optional<DriveFile> file, std::optional<platform::Error> error) mutable {
            // Drive refuses a pre-generated id that a file already has with
            // 409 ("subsequent retries return a HTTP 409 error and they don't
            // create duplicate files", manage-uploads, pre-generated IDs).
            if (error && error->domain() == http::HttpError::StatusDomain && error->code() == 409 && !task->isCancelled()) {
                // The 409 hands over to adoptCreated, which decides whether the file that owns the
                // id is this upload's own earlier attempt.
                self->adoptCreated(task, metadata, media, std::move(*error), std::move(completion), std::move(progress));
                return;
            }
            completion(std::move(file), std::move(error));
        },
        progress));
    return task;
}

void DriveService::adoptCreated(std::shared_ptr<http::HttpTask> task, const DriveFile& metadata,
    const DriveUploadParameters& media, platform::Error refusal, FileCompletion completion, UploadProgress progress)
{
    // Looks up the file that holds the id, asking for UpdatedFields so the result matches what
    // updateFile returns.
    auto request = http::HttpRequest::get(endpoints_.driveUrl + "/files/" + queryValue(*metadata.id)
        + "?fields=" + queryValue(UpdatedFields));
    task->follow(send(std::move(request),
        [self = shared_from_this(), task, metadata, media, refusal = std::move(refusal), completion = std::move(completion),
            progress = std::move(progress)](http::HttpResponse response) mutable {
            if (task->isCancelled()) {
                completion(std::nullopt, http::HttpError::make(http::HttpError::Cancelled));
                return;
            }
            // The id is taken and no file of it can be seen: Drive's refusal stands.
            if (!response.isSuccess()) {
                // A 404 means the file cannot be seen, so Drive's original 409 is reported. Any
                // other failure is reported as itself.
                completion(std::nullopt, response.status == 404 ? refusal : errorOf(response));
                return;
            }
            auto json = response.json();
            auto file = json ? DriveFile::fromJson(*json) : std::nullopt;
            if (!file) {
                completion(std::nullopt, http::HttpError::make(http::HttpError::BadServerResponse));
                return;
            }
            std::error_code failed;
            const auto size = static_cast<std::int64_t>(std::filesystem::file_size(media.localPath, failed));
            auto md5 = failed ? std::nullopt : md5OfFile(media.localPath);
            // A match needs a local MD5, a Drive checksum, equal digests and an equal size. If any
            // is missing, for example a type without a checksum, the code falls through to an
            // update.
            if (md5 && file->md5Checksum && sameHexDigest(*md5, *file->md5Checksum) && file->size == size) {
                // The id is filled from the request when the answer omits it, so the caller always
                // gets the id it asked for.
                if (!file->id)
                    file->id = metadata.id;
                completion(std::move(file), std::nullopt);
                return;
            }
            // The earlier attempt sent other bytes (the document changed since
            // that save, or Drive gives no checksum for its type): the file it
            // made takes these.
            DriveFile named;
            named.name = metadata.name;
            // Only the name is sent with the new content, so the file's other metadata is left as
            // Drive has it.
            task->follow(self->updateFile(*metadata.id, named, media,
                [id = *metadata.id, completion = std::move(completion)](
                    std::optional<DriveFile> updated, std::optional<platform::Error> error) {
                    if (updated && !updated->id)
                        updated->id = id;
                    completion(std::move(updated), std::move(error));
                },
                std::move(progress)));
        }));
}

std::optional<std::string> DriveService::pendingCreateId(const std::string& parentId, const std::string& name) const
{
    // The key is the pair of parent id and name, so the same name in different folders has
    // separate entries.
    auto found = pendingCreates_.find({ parentId, name });
    return found == pendingCreates_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void DriveService::setPendingCreateId(const std::string& parentId, const std::string& name, std::optional<std::string> id)
{
    // Passing nullopt removes the entry, so one call both sets and clears.
    if (id)
        pendingCreates_[{ parentId, name }] = std::move(*id);
    else
        pendingCreates_.erase({ parentId, name });
}

std::optional<std::string> DriveService::md5OfFile(const std::string& path)
{
    // Gives nullopt when the file cannot be hashed, which callers treat as no match.
    return hexDigestOfFile(path, EVP_md5());
}

std::shared_ptr<http::HttpTask> DriveService::updateFile(const std::string& fileId, const DriveFile& metadata,
    const DriveUploadParameters& media, FileCompletion completion, UploadProgress progress)
{
    // Uses PATCH on the file's own upload URL, with the same resumable flow as creation.
    return upload("PATCH",
        endpoints_.uploadUrl + "/files/" + queryValue(fileId) + "?uploadType=resumable&fields=" + queryValue(UpdatedFields),
        metadata, media, std::move(completion), std::move(progress));
}

std::shared_ptr<http::HttpTask> DriveService::upload(std::string method, std::string url, const DriveFile& metadata,
    const DriveUploadParameters& media, FileCompletion completion, UploadProgress progress)
{
    // The first step sends only metadata, with the media's MIME type announced in
    // X-Upload-Content-Type. Drive answers with the session URL in Location.
    auto start = http::HttpRequest::json(std::move(method), std::move(url), metadata.toJson());
    start.headers.set("X-Upload-Content-Type", media.mimeType);
    // One handle for both steps: the session is opened, then the content sent.
    auto task = std::make_shared<http::HttpTask>();
    task->follow(send(std::move(start), [self = shared_from_this(), media, completion = std::move(completion),
                               progress = std::move(progress), task](http::HttpResponse response) mutable {
        // A cancellation while the session was opening is marked with a Cancelled transport error,
        // which errorOf reports ahead of any status.
        if (task->isCancelled())
            response.transportError = http::HttpError::make(http::HttpError::Cancelled);
        auto location = response.headers.value("Location");
        if (!response.isSuccess() || !location) {
            completion(std::nullopt, response.isSuccess() ? http::HttpError::make(http::HttpError::BadServerResponse)
                                                          : errorOf(response));
            return;
        }
        std::error_code failed;
        // A size that cannot be read becomes -1, which disables resuming in sendContent.
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(media.localPath, failed));
        // Resuming is trying again, which the service may be told not to do.
        self->sendContent(*location, media, 0, failed ? -1 : size, std::move(completion), std::move(progress), task,
            self->retryEnabled_ ? MaxResumes : 0);
    }));
    return task;
}

// Sends the file from byte from onward to the session URL. For example, from 5 of a 10-byte file
// sends bodyFileOffset 5 and length 5, with "bytes 5-9/10". From 0 sends the whole file with no
// Content-Range.
void DriveService::sendContent(const std::string& session, const DriveUploadParameters& media, std::int64_t from,
    std::int64_t size, FileCompletion completion, UploadProgress progress, std::shared_ptr<http::HttpTask> task,
    int resumesLeft)
{
    http::HttpRequest content;
    content.method = "PUT";
    content.url = session;
    content.headers.set("Content-Type", media.mimeType);
    content.bodyFile = media.localPath;
    if (from > 0) {
        content.bodyFileOffset = from;
        content.bodyFileLength = size - from;
        content.headers.set("Content-Range",
            "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    }
    ByteProgress bytes;
    if (progress)
        bytes = [progress, from](std::int64_t done, std::int64_t expected) { progress(from + done, from + expected); };
    // Not sent again whole by the retry policy: after a lost answer or a
    // server error the session is asked what it holds, and the upload goes
    // on from there (manage-uploads, "Resume an interrupted upload").
    content.retry = http::RetryPolicy {};
    content.retry->maxRetries = 0;
    task->follow(send(std::move(content),
        [self = shared_from_this(), session, media, size, completion = std::move(completion), progress, task,
            resumesLeft](http::HttpResponse answer) mutable {
            // A lost answer or a 5xx while sending counts as an interruption, as long as the size
            // is known and nothing was cancelled. A 4xx is final.
            const bool interrupted = !answer.isCancelled() && !task->isCancelled() && size >= 0
                && (answer.transportError || answer.status >= 500);
            if (interrupted && resumesLeft > 0) {
                // Each interruption uses one resume, so a session that keeps failing ends after
                // MaxResumes tries with the last interruption's error.
                self->resumeContent(session, media, size, std::move(completion), std::move(progress), task,
                    resumesLeft - 1, errorOf(answer));
                return;
            }
            fileAnswer(answer, completion);
        },
        std::move(bytes)));
}

// Asks the session how much it holds and continues from there. A 2xx means the upload had already
// finished, and that answer is used. A status other than 308, or a cancelled task, ends with the
// interruption or Cancelled.
void DriveService::resumeContent(const std::string& session, const DriveUploadParameters& media, std::int64_t size,
    FileCompletion completion, UploadProgress progress, std::shared_ptr<http::HttpTask> task, int resumesLeft,
    platform::Error interruption)
{
    // The upload's status: an empty PUT with "Content-Range: bytes */size".
    // 308 with Range "bytes=0-N" holds N + 1 bytes (no Range: none); 200 or
    // 201 is the finished upload's file; 404 a session that is gone.
    http::HttpRequest status;
    status.method = "PUT";
    status.url = session;
    status.headers.set("Content-Range", "bytes */" + std::to_string(size));
    task->follow(send(std::move(status),
        [self = shared_from_this(), session, media, size, completion = std::move(completion), progress, task,
            resumesLeft, interruption = std::move(interruption)](http::HttpResponse answer) mutable {
            if (answer.isSuccess()) {
                fileAnswer(answer, completion);
                return;
            }
            if (answer.status != 308 || task->isCancelled()) {
                completion(std::nullopt, task->isCancelled() ? http::HttpError::make(http::HttpError::Cancelled) : interruption);
                return;
            }
            std::int64_t held = 0;
            // "bytes=0-4" gives held 5. A missing or unparseable Range gives 0, which resends the
            // whole file.
            if (auto range = answer.headers.value("Range"); range && range->starts_with("bytes=0-")) {
                try {
                    held = std::stoll(range->substr(8)) + 1;
                } catch (...) {
                    held = 0;
                }
            }
            // A negative or oversized count from the service is not trusted, and the whole file is
            // sent again.
            if (held < 0 || held > size)
                held = 0;
            // The resume budget is passed on unchanged, since it was already spent on the
            // interruption that led here.
            self->sendContent(session, media, held, size, std::move(completion), std::move(progress), task, resumesLeft);
        }));
}

// Used for the final answer of a content upload. The logic is the same as fileHandler, but it is
// applied to an answer already received.
void DriveService::fileAnswer(const http::HttpResponse& answer, const FileCompletion& completion)
{
    if (!answer.isSuccess()) {
        completion(std::nullopt, errorOf(answer));
        return;
    }
    auto json = answer.json();
    auto file = json ? DriveFile::fromJson(*json) : std::nullopt;
    if (!file)
        completion(std::nullopt, http::HttpError::make(http::HttpError::BadServerResponse));
    else
        completion(std::move(file), std::nullopt);
}

void DriveService::renameFile(const std::string& fileId, const std::string& name, const std::string& fromFolder,
    const std::string& toFolder, FileCompletion completion)
{
    // The field list is fixed here, not chosen by the caller as in getFile.
    std::string url = endpoints_.driveUrl + "/files/" + queryValue(fileId) + "?fields="
        + queryValue("id,name,mimeType,size,modifiedTime,md5Checksum,headRevisionId");
    // A move is the parents changed in the same call (files.update,
    // addParents and removeParents).
    if (fromFolder != toFolder)
        url += "&addParents=" + queryValue(toFolder) + "&removeParents=" + queryValue(fromFolder);
    DriveFile named;
    named.name = name;
    // Only the name goes in the body. A move is carried in the URL parameters.
    send(http::HttpRequest::json("PATCH", std::move(url), named.toJson()), fileHandler(std::move(completion)));
}

std::shared_ptr<http::HttpTask> DriveService::getFile(const std::string& fileId, const std::string& fields,
    FileCompletion completion)
{
    return send(http::HttpRequest::get(endpoints_.driveUrl + "/files/" + queryValue(fileId) + "?fields=" + queryValue(fields)),
        fileHandler(std::move(completion)));
}

void DriveService::deleteFile(const std::string& fileId, Completion completion)
{
    // Built as a GET and then switched to DELETE, so no body is attached. Any 2xx counts as
    // deleted.
    auto request = http::HttpRequest::get(endpoints_.driveUrl + "/files/" + queryValue(fileId));
    request.method = "DELETE";
    send(std::move(request), [completion = std::move(completion)](http::HttpResponse response) {
        completion(response.isSuccess() ? std::nullopt : std::optional<platform::Error>(errorOf(response)));
    });
}

}  // namespace services::google
