#include "services/box/BoxUserClient.h"

#include "services/box/BoxChunkedUpload.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "services/HexDigest.h"
#include "services/auth/OAuthError.h"
#include "services/auth/OAuthSession.h"
#include "services/auth/PkceFlow.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"
#include "services/http/HttpTask.h"
#include "services/http/RetryPolicy.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

namespace services::box {

namespace {

template <typename Completion>
void failSoon(Completion completion, BoxError error)
{
    platform::MainQueue::main().async([completion = std::move(completion), error = std::move(error)] {
        if constexpr (std::is_invocable_v<Completion, std::optional<BoxError>>)
            completion(error);
        else
            completion(std::nullopt, error);
    });
}

// The answer to a request about one file: the file as the service describes
// it, or why not.
std::function<void(http::HttpResponse)> answerWithFile(BoxUserClient::FileCompletion completion)
{
    return [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, BoxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        auto file = json ? BoxItem::fromJson(*json) : std::nullopt;
        if (!file)
            completion(std::nullopt, BoxError::badResponse());
        else
            completion(std::move(file), std::nullopt);
    };
}

}  // namespace

BoxUserClient::BoxUserClient(BoxEndpoints endpoints, http::HttpClient& http, std::shared_ptr<auth::OAuthSession> session)
    : endpoints_(std::move(endpoints))
    , http_(http)
    , session_(std::move(session))
{
}

std::shared_ptr<http::HttpTask> BoxUserClient::send(http::HttpRequest request, ResponseHandler handler,
    Progress progress)
{
    // Box asks to be tried again on 429 (with Retry-After) and on its 5xx.
    if (!request.retry)
        request.retry = http::RetryPolicy {};
    // The request keeps this client alive until it ends, so its completion always comes.
    return session_->sendAuthorized(http_, std::move(request),
        [self = shared_from_this(), handler = std::move(handler)](http::HttpResponse response) {
            handler(std::move(response));
        },
        std::move(progress));
}

void BoxUserClient::folderItems(const std::string& folderId, ItemsCompletion completion, std::int64_t pageSize,
    std::string fields)
{
    fetchPage(folderId, 0, pageSize, std::move(fields), {}, std::move(completion));
}

void BoxUserClient::fileInfo(const std::string& fileId, const std::string& fields, FileCompletion completion)
{
    auto url = endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "") + "?fields=" + fields;
    send(http::HttpRequest::get(url), answerWithFile(std::move(completion)));
}

void BoxUserClient::fetchPage(const std::string& folderId, std::int64_t offset, std::int64_t pageSize, std::string fields,
    std::vector<BoxItem> gathered, ItemsCompletion completion)
{
    auto url = endpoints_.apiUrl + "/2.0/folders/" + platform::Url::percentEncode(folderId, "") + "/items?fields="
        + fields + "&limit=" + std::to_string(pageSize) + "&offset=" + std::to_string(offset);
    auto handle = [self = shared_from_this(), folderId, offset, pageSize, fields, gathered = std::move(gathered),
                      completion = std::move(completion)](http::HttpResponse response) mutable {
        if (!response.isSuccess()) {
            completion({}, BoxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        auto page = json ? BoxItemPage::fromJson(*json) : std::nullopt;
        if (!page) {
            completion({}, BoxError::badResponse());
            return;
        }
        const auto received = static_cast<std::int64_t>(json->at("entries").size());
        for (auto& item : page->entries)
            gathered.push_back(std::move(item));
        const std::int64_t next = offset + received;
        if (received == 0 || next >= page->totalCount) {
            completion(std::move(gathered), std::nullopt);
            return;
        }
        self->fetchPage(folderId, next, pageSize, std::move(fields), std::move(gathered), std::move(completion));
    };
    send(http::HttpRequest::get(url), std::move(handle));
}

std::shared_ptr<http::HttpTask> BoxUserClient::downloadFile(const std::string& fileId, const std::string& localPath,
    ErrorCompletion completion, Progress progress, std::optional<BoxItem> expected)
{
    // The answer is a redirect to the content's own address, which the
    // transfer follows. A file the service has not finished preparing (just
    // uploaded) answers 202 with Retry-After and no content: it is tried again
    // after that wait, within the policy's bounds, and never taken as the file.
    auto request = http::HttpRequest::get(
        endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "") + "/content");
    request.responseFile = localPath;
    request.retry = notReadyRetry();
    if (expected) {
        request.checkDownload = [expected = *expected](const http::HttpResponse&,
                                    const std::string& received) -> std::optional<platform::Error> {
            std::error_code failed;
            const auto size = static_cast<std::int64_t>(std::filesystem::file_size(received, failed));
            bool whole = !failed && size == expected.size;
            if (whole && !expected.sha1.empty()) {
                auto sha1 = hexDigestOfFile(received, EVP_sha1());
                whole = sha1 && sameHexDigest(*sha1, expected.sha1);
            }
            if (!whole)
                return http::HttpError::make(http::HttpError::NetworkConnectionLost);
            return std::nullopt;
        };
    }
    return send(std::move(request),
        [completion = std::move(completion)](http::HttpResponse response) {
            if (!response.isSuccess())
                completion(BoxError::fromResponse(response));
            else if (response.status != 200)
                // Any other 2xx carries no content either.
                completion(BoxError::badResponse());
            else
                completion(std::nullopt);
        },
        std::move(progress));
}

http::RetryPolicy BoxUserClient::notReadyRetry()
{
    http::RetryPolicy policy;
    policy.alsoRetry = [](const http::HttpResponse& response) { return response.status == 202; };
    return policy;
}

std::shared_ptr<http::HttpTask> BoxUserClient::uploadNewFile(const std::string& folderId, const std::string& localPath,
    const std::string& name, FileCompletion completion, Progress progress)
{
    nlohmann::json attributes = { { "name", name }, { "parent", { { "id", folderId } } } };
    // A create sent again after an answer that was lost, refused because the
    // name is taken by a file of exactly these bytes, is done: that file is
    // the one the earlier attempt created. Without a lost answer the name is
    // someone else's file.
    auto done = [localPath, name, completion = std::move(completion)](std::optional<BoxItem> file,
                    std::optional<BoxError> error) {
        if (!file && error && error->status == 409 && error->code == "item_name_in_use" && error->earlierAttemptUnanswered) {
            std::optional<std::string> digest;
            for (const auto& conflict : error->conflicts) {
                if (conflict.name != name || conflict.id.empty())
                    continue;
                if (!digest)
                    digest = hexDigestOfFile(localPath, EVP_sha1());
                if (digest && sameHexDigest(*digest, conflict.sha1)) {
                    BoxItem own;
                    own.id = conflict.id;
                    own.type = "file";
                    own.name = name;
                    std::error_code ignored;
                    own.size = static_cast<std::int64_t>(std::filesystem::file_size(localPath, ignored));
                    completion(std::move(own), std::nullopt);
                    return;
                }
            }
        }
        completion(std::move(file), std::move(error));
    };
    return upload(endpoints_.uploadUrl + "/2.0/files/content", attributes, localPath, name, "", folderId,
        "/2.0/files/upload_sessions",
        { { "folder_id", folderId }, { "file_name", name } }, std::move(done), std::move(progress));
}

std::shared_ptr<http::HttpTask> BoxUserClient::uploadNewVersion(const std::string& fileId, const std::string& localPath,
    FileCompletion completion, Progress progress, const std::string& etag)
{
    const auto id = platform::Url::percentEncode(fileId, "");
    return upload(endpoints_.uploadUrl + "/2.0/files/" + id + "/content", nlohmann::json::object(), localPath, "file", fileId,
        "", "/2.0/files/" + id + "/upload_sessions", nlohmann::json::object(), std::move(completion), std::move(progress),
        etag);
}

std::shared_ptr<http::HttpTask> BoxUserClient::upload(const std::string& url, const nlohmann::json& attributes, const std::string& localPath,
    const std::string& name, const std::string& fileId, const std::string& folderId, const std::string& sessionPath,
    const nlohmann::json& sessionBody, FileCompletion completion, Progress progress, const std::string& etag)
{
    std::error_code failed;
    const auto size = std::filesystem::is_regular_file(localPath, failed)
        ? static_cast<std::int64_t>(std::filesystem::file_size(localPath, failed))
        : -1;
    if (size < 0 || failed) {
        BoxError error;
        error.kind = BoxError::Kind::Transport;
        error.error = http::HttpError::make(http::HttpError::CannotOpenFile);
        failSoon(std::move(completion), std::move(error));
        return std::make_shared<http::HttpTask>();
    }
    if (size > singleUploadLimit_) {
        auto body = sessionBody;
        body["file_size"] = size;
        auto upload = std::make_shared<BoxChunkedUpload>(shared_from_this(),
            BoxChunkedUpload::Target { fileId, folderId, name, etag }, localPath, size, std::move(completion),
            std::move(progress));
        upload->start(sessionPath, body);
        return upload->task();
    }

    // A form with the attributes first, as the service requires, and the
    // file, read from disk while it is sent.
    const std::string boundary = "orvanta-" + auth::PkceFlow::randomToken(12);
    std::string quotedName;
    for (char c : name)
        quotedName += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
    http::HttpRequest request;
    request.method = "POST";
    request.url = url;
    // Media types are case-insensitive; this spelling also keeps HTTP servers
    // that pre-parse forms from taking the body apart before it is read whole.
    request.headers.set("Content-Type", "Multipart/Form-Data; boundary=" + boundary);
    request.bodyFile = localPath;
    request.bodyPrefix = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"attributes\"\r\n\r\n"
        + attributes.dump() + "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
        + quotedName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    request.bodySuffix = "\r\n--" + boundary + "--\r\n";
    if (!etag.empty())
        request.headers.set("If-Match", etag);
    auto handle = [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, BoxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        auto file = json ? BoxItem::fromEntries(*json) : std::nullopt;
        if (!file)
            completion(std::nullopt, BoxError::badResponse());
        else
            completion(std::move(file), std::nullopt);
    };
    // The progress counts the file's bytes, not the form's framing.
    Progress fileProgress;
    if (progress) {
        const auto before = static_cast<std::int64_t>(request.bodyPrefix.size());
        fileProgress = [progress = std::move(progress), before, size](std::int64_t done, std::int64_t) {
            progress(std::clamp<std::int64_t>(done - before, 0, size), size);
        };
    }
    return send(std::move(request), std::move(handle), std::move(fileProgress));
}

void BoxUserClient::deleteFile(const std::string& fileId, ErrorCompletion completion)
{
    http::HttpRequest request;
    request.method = "DELETE";
    request.url = endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "");
    send(std::move(request), [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess())
            completion(BoxError::fromResponse(response));
        else
            completion(std::nullopt);
    });
}

void BoxUserClient::updateFile(const std::string& fileId, const std::string& name,
    const std::optional<std::string>& parentId, FileCompletion completion)
{
    nlohmann::json changes = { { "name", name } };
    if (parentId)
        changes["parent"] = { { "id", *parentId } };
    auto request = http::HttpRequest::json("PUT",
        endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "") + "?fields=" + ItemFieldsWithEtag,
        changes);
    send(std::move(request), answerWithFile(std::move(completion)));
}

}  // namespace services::box
