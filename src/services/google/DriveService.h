#pragma once

#include "platform/base/Error.h"
#include "services/google/Authorizer.h"
#include "services/google/GoogleDriveEndpoints.h"
#include "services/google/GoogleDriveTypes.h"
#include "services/http/HttpResponse.h"
#include "services/http/RetryPolicy.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace services::http {
class HttpClient;
struct HttpRequest;
class HttpTask;
}

namespace services::google {

// The Google Drive REST client's service object, through which every Drive
// request runs, signed by its authorizer (which a finished sign-in sets;
// without one requests go out unsigned and the service refuses them).
//
// Every completion runs exactly once, on the main queue, after the call has
// returned; progress reports run on the main queue before it. Errors are the
// transport's own, or of the HTTP status domain with the status as code.
class DriveService : public std::enable_shared_from_this<DriveService> {
public:
    using FileListCompletion = std::function<void(std::optional<DriveFileList>, std::optional<platform::Error>)>;
    using FileCompletion = std::function<void(std::optional<DriveFile>, std::optional<platform::Error>)>;
    using Completion = std::function<void(std::optional<platform::Error>)>;
    using IdsCompletion = std::function<void(std::optional<DriveGeneratedIds>, std::optional<platform::Error>)>;
    // Bytes in this report, bytes received so far, bytes expected (0 while unknown).
    using FetchProgress = std::function<void(std::int64_t bytesInChunk, std::int64_t totalBytesReceived,
        std::int64_t totalBytesExpected)>;
    // Bytes sent so far, bytes expected.
    using UploadProgress = std::function<void(std::int64_t totalBytesSent, std::int64_t totalBytesExpected)>;

    // Addresses from the service settings and the shared HTTP client.
    DriveService();
    DriveService(GoogleDriveEndpoints endpoints, http::HttpClient& http);

    const GoogleDriveEndpoints& endpoints() const { return endpoints_; }
    void setEndpoints(GoogleDriveEndpoints endpoints) { endpoints_ = std::move(endpoints); }

    // When on, a listing follows every next-page token and answers with all pages merged.
    bool shouldFetchNextPages() const { return shouldFetchNextPages_; }
    void setShouldFetchNextPages(bool fetch) { shouldFetchNextPages_ = fetch; }

    // When on, answers Drive documents as passing (429, the 5xx errors and the
    // rate-limit 403s) are tried again after a growing wait, within the policy's
    // bounds.
    bool retryEnabled() const { return retryEnabled_; }
    void setRetryEnabled(bool enabled) { retryEnabled_ = enabled; }
    void setRetryPolicy(http::RetryPolicy policy) { retryPolicy_ = std::move(policy); }
    const http::RetryPolicy& retryPolicy() const { return retryPolicy_; }

    const std::shared_ptr<Authorizer>& authorizer() const { return authorizer_; }
    // Ids kept for creates not known to be done belong to the account that
    // signed in: another sign-in forgets them.
    void setAuthorizer(std::shared_ptr<Authorizer> authorizer)
    {
        if (authorizer != authorizer_)
            pendingCreates_.clear();
        authorizer_ = std::move(authorizer);
    }
    // Whether requests can be signed now: there is an authorizer, and it still
    // holds its sign-in. A refresh token the service refuses drops the
    // authorizer, so the next use asks for a sign-in again.
    bool canAuthorize() const { return authorizer_ && authorizer_->canAuthorize(); }

    // Drive's error body ({"error": {"code", "message", "errors": [{"reason"}]}}).
    static std::optional<std::string> errorReason(const http::HttpResponse& response);
    // The error of an unsuccessful answer in Drive's own words.
    static platform::Error errorOf(const http::HttpResponse& response);

    // The largest page files.list gives (its pageSize takes 1 to 1000), so a
    // large folder takes as few requests as the service allows.
    static constexpr int ListPageSize = 1000;

    // files.list with the search query and field mask, in pages of ListPageSize.
    void listFiles(const std::string& query, const std::string& fields, FileListCompletion completion);
    // files.get with media download, straight into the local file. The
    // transfers return a task that cancels them: a cancelled transfer
    // completes with a cancellation error and writes nothing more.
    // With the size and md5Checksum files.get gave, the file is put in place
    // only when what came has that size and checksum; anything less is a
    // download that ended early.
    std::shared_ptr<http::HttpTask> downloadFile(const std::string& fileId, const std::string& localPath, Completion completion,
        FetchProgress progress = {}, std::optional<DriveFile> expected = std::nullopt);
    // files.export into the given type, straight into the local file.
    std::shared_ptr<http::HttpTask> exportFile(const std::string& fileId, const std::string& mimeType, const std::string& localPath,
        Completion completion, FetchProgress progress = {});
    // files.generateIds: ids for files this user creates, to set as the id
    // of a create's metadata.
    std::shared_ptr<http::HttpTask> generateIds(int count, IdsCompletion completion);
    // files.create with metadata (name, parents) and content; fields is the
    // response's field mask. With an id in the metadata (one generateIds
    // gave), the create may be sent again after any failure: Drive refuses
    // the id once a file has it (409), and that file is one an earlier
    // attempt made. It counts as created when it holds these bytes, and is
    // given them otherwise.
    std::shared_ptr<http::HttpTask> createFile(const DriveFile& metadata, const DriveUploadParameters& media, const std::string& fields,
        FileCompletion completion, UploadProgress progress = {});
    // files.update of the item's metadata and content; the answer carries the
    // fields UpdatedFields names.
    static constexpr const char* UpdatedFields = "id,mimeType,size,modifiedTime,md5Checksum,headRevisionId";
    std::shared_ptr<http::HttpTask> updateFile(const std::string& fileId, const DriveFile& metadata, const DriveUploadParameters& media,
        FileCompletion completion, UploadProgress progress = {});
    // files.update of the metadata alone (PATCH, no content): the same file
    // renamed, and moved from one folder to another when the two differ.
    void renameFile(const std::string& fileId, const std::string& name, const std::string& fromFolder,
        const std::string& toFolder, FileCompletion completion);
    // files.get of the file's metadata with the fields asked for.
    std::shared_ptr<http::HttpTask> getFile(const std::string& fileId, const std::string& fields, FileCompletion completion);
    // files.delete.
    void deleteFile(const std::string& fileId, Completion completion);

    // The id generateIds gave for a create of that name in that folder that
    // is not known to be done, so that whichever object sends that create
    // again (a save, a copy or a Save As tried once more) sends it with the
    // same id; cleared once that create is done.
    std::optional<std::string> pendingCreateId(const std::string& parentId, const std::string& name) const;
    void setPendingCreateId(const std::string& parentId, const std::string& name, std::optional<std::string> id);

    // The MD5 of the local file's bytes in lower-case hex, as Drive's
    // md5Checksum gives it; nothing when the file cannot be read.
    static std::optional<std::string> md5OfFile(const std::string& path);

private:
    using ResponseHandler = std::function<void(http::HttpResponse)>;
    using ByteProgress = std::function<void(std::int64_t done, std::int64_t expected)>;

    // Sends the request signed with the authorizer's current token. A 401
    // answer is met with one fresh token and the request once more.
    std::shared_ptr<http::HttpTask> send(http::HttpRequest request, ResponseHandler handler, ByteProgress progress = {});
    void sendSigned(http::HttpRequest request, ResponseHandler handler, ByteProgress progress,
        std::shared_ptr<http::HttpTask> task, std::optional<http::HttpResponse> refusal);
    // Reads a file resource from a successful answer.
    static ResponseHandler fileHandler(FileCompletion completion);
    void listPage(std::string url, DriveFileList merged, FileListCompletion completion);
    std::shared_ptr<http::HttpTask> fetch(std::string url, const std::string& localPath, Completion completion, FetchProgress progress,
        std::optional<DriveFile> expected = std::nullopt);
    // A resumable upload: the metadata opens a session, the content goes to it.
    std::shared_ptr<http::HttpTask> upload(std::string method, std::string url, const DriveFile& metadata, const DriveUploadParameters& media,
        FileCompletion completion, UploadProgress progress);
    // The content of a resumable upload from byte `from` on; size is the
    // local file's (-1 when it cannot be told, which rules out resuming).
    void sendContent(const std::string& session, const DriveUploadParameters& media, std::int64_t from, std::int64_t size,
        FileCompletion completion, UploadProgress progress, std::shared_ptr<http::HttpTask> task, int resumesLeft);
    // Asks the session what it holds after an interrupted send, and sends the rest.
    void resumeContent(const std::string& session, const DriveUploadParameters& media, std::int64_t size,
        FileCompletion completion, UploadProgress progress, std::shared_ptr<http::HttpTask> task, int resumesLeft,
        platform::Error interruption);
    static void fileAnswer(const http::HttpResponse& answer, const FileCompletion& completion);
    // How often one upload goes on after an interruption.
    static constexpr int MaxResumes = 5;
    // The create whose id Drive found taken: the file there is checked, and
    // given the content when it differs.
    void adoptCreated(std::shared_ptr<http::HttpTask> task, const DriveFile& metadata, const DriveUploadParameters& media,
        platform::Error refusal, FileCompletion completion, UploadProgress progress);

    GoogleDriveEndpoints endpoints_;
    http::HttpClient& http_;
    bool shouldFetchNextPages_ = false;
    bool retryEnabled_ = false;
    http::RetryPolicy retryPolicy_;
    std::shared_ptr<Authorizer> authorizer_;
    std::map<std::pair<std::string, std::string>, std::string> pendingCreates_;
};

}  // namespace services::google
