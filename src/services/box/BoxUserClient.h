#pragma once

#include "services/box/BoxEndpoints.h"
#include "services/box/BoxTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services::http {
struct HttpRequest;
struct RetryPolicy;
struct HttpResponse;
class HttpClient;
class HttpTask;
}

namespace services::auth {
class OAuthSession;
}

namespace services::box {

// The client of the signed-in account: the folder and file routes, each call
// authorized with the account's current access token. The API address is the
// one the "/2.0/..." routes and "/oauth2/token" hang below; the upload address
// the one "/2.0/files/content" hangs below.
//
// Every completion runs exactly once, on the main queue, after the call has
// returned; progress reports run on the main queue before it. The top folder
// has the id "0".
class BoxUserClient : public std::enable_shared_from_this<BoxUserClient> {
public:
    using ItemsCompletion = std::function<void(std::vector<BoxItem>, std::optional<BoxError>)>;
    using FileCompletion = std::function<void(std::optional<BoxItem>, std::optional<BoxError>)>;
    using ErrorCompletion = std::function<void(std::optional<BoxError>)>;
    // Bytes transferred so far, bytes expected (0 while unknown).
    using Progress = std::function<void(std::int64_t totalBytesTransferred, std::int64_t totalBytesExpected)>;

    static constexpr const char* AllItemFields = "id,type,name,size,modified_at";
    // The fields above and the content's SHA-1.
    static constexpr const char* ItemFieldsWithSha1 = "id,type,name,size,modified_at,sha1";
    // The fields above and the etag.
    static constexpr const char* ItemFieldsWithEtag = "id,type,name,size,modified_at,sha1,etag";
    // The most the service takes in one upload request; larger files go up in
    // an upload session, part by part.
    static constexpr std::int64_t SingleUploadLimit = 50 * 1024 * 1024;

    BoxUserClient(BoxEndpoints endpoints, http::HttpClient& http, std::shared_ptr<auth::OAuthSession> session);

    // Every item of the folder with the fields asked for (by default all the
    // fields above), page after page, in the order the service gives them.
    void folderItems(const std::string& folderId, ItemsCompletion completion, std::int64_t pageSize = 1000,
        std::string fields = AllItemFields);
    // The file's information with the fields asked for.
    void fileInfo(const std::string& fileId, const std::string& fields, FileCompletion completion);
    // The file's content straight into the local file, replacing it. The
    // transfers return a task that cancels them: a cancelled transfer
    // completes with a cancellation error and writes nothing more.
    // With the size and SHA-1 the file's information gave, the content is put
    // in place only when what came has that size and SHA-1; anything less is
    // a download that ended early.
    std::shared_ptr<http::HttpTask> downloadFile(const std::string& fileId, const std::string& localPath, ErrorCompletion completion,
        Progress progress = {}, std::optional<BoxItem> expected = std::nullopt);
    // A new file of that name in the folder; the answer is the created file.
    std::shared_ptr<http::HttpTask> uploadNewFile(const std::string& folderId, const std::string& localPath, const std::string& name,
        FileCompletion completion, Progress progress = {});
    // A new version of the file, which keeps its name. With an etag, sent in
    // If-Match, the service takes it only while the file still has that etag
    // (412 once someone changed it).
    std::shared_ptr<http::HttpTask> uploadNewVersion(const std::string& fileId, const std::string& localPath, FileCompletion completion,
        Progress progress = {}, const std::string& etag = {});
    void deleteFile(const std::string& fileId, ErrorCompletion completion);
    // PUT /files/:id: the same file renamed, or moved into another folder
    // (nothing for parentId keeps its folder). The answer is the file.
    void updateFile(const std::string& fileId, const std::string& name, const std::optional<std::string>& parentId,
        FileCompletion completion);

    // Where the upload of a new file or version switches to an upload session
    // (tests set a small one).
    void setSingleUploadLimit(std::int64_t bytes) { singleUploadLimit_ = bytes; }

    using ResponseHandler = std::function<void(http::HttpResponse)>;
    // Sends the request with the account's token; a token that cannot be had
    // ends the call with an Auth error.
    std::shared_ptr<http::HttpTask> send(http::HttpRequest request, ResponseHandler handler, Progress progress = {});
    const BoxEndpoints& endpoints() const { return endpoints_; }

    // Retries as for every request, and also while the service answers 202,
    // "not ready yet" (a download or a commit of what was just uploaded).
    static http::RetryPolicy notReadyRetry();

private:
    void fetchPage(const std::string& folderId, std::int64_t offset, std::int64_t pageSize, std::string fields,
        std::vector<BoxItem> gathered, ItemsCompletion completion);
    // The file in one request when it is small enough, else in an upload
    // session made at sessionPath with sessionBody (the file size is added).
    // The upload goes to a new version of fileId, or else to a new file of
    // that name in folderId.
    std::shared_ptr<http::HttpTask> upload(const std::string& url, const nlohmann::json& attributes, const std::string& localPath,
        const std::string& name, const std::string& fileId, const std::string& folderId, const std::string& sessionPath,
        const nlohmann::json& sessionBody, FileCompletion completion, Progress progress, const std::string& etag = {});

    BoxEndpoints endpoints_;
    http::HttpClient& http_;
    std::shared_ptr<auth::OAuthSession> session_;
    std::int64_t singleUploadLimit_ = SingleUploadLimit;
};

}  // namespace services::box
