#pragma once

#include "services/dropbox/DropboxEndpoints.h"
#include "services/dropbox/DropboxTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services::http {
class HttpClient;
class HttpTask;
struct HttpRequest;
struct HttpResponse;
}

namespace services::auth {
class OAuthSession;
}

namespace services::dropbox {

// The client of one linked account: the files routes, each call authorized
// with the account's current access token.
//
// Every completion runs exactly once, on the main queue, after the call has
// returned; progress reports run on the main queue before it. Paths are
// Dropbox paths: "" for the top folder, otherwise "/" and the names.
class DropboxUserClient : public std::enable_shared_from_this<DropboxUserClient> {
public:
    using ListFolderCompletion = std::function<void(std::optional<DropboxListFolderResult>, std::optional<DropboxError>)>;
    using MetadataCompletion = std::function<void(std::optional<DropboxMetadata>, std::optional<DropboxError>)>;
    // Bytes in this report, bytes written (or sent) so far, bytes expected
    // (0 while unknown).
    using Progress = std::function<void(std::int64_t bytesInChunk, std::int64_t totalBytesWritten,
        std::int64_t totalBytesExpected)>;

    // The most a files/upload request may carry (150 MiB); a larger file goes
    // up in an upload session, chunk by chunk.
    static constexpr std::int64_t SingleUploadLimit = 150 * 1024 * 1024;
    // The chunks of an upload session: a multiple of 4 MiB, which every kind
    // of session takes.
    static constexpr std::int64_t SessionChunkSize = 8 * 1024 * 1024;

    DropboxUserClient(DropboxEndpoints endpoints, http::HttpClient& http, std::shared_ptr<auth::OAuthSession> session);

    // files/list_folder: the first page of the folder's entries.
    void listFolder(const std::string& path, ListFolderCompletion completion);
    // files/list_folder/continue: the next page after a result's cursor.
    void listFolderContinue(const std::string& cursor, ListFolderCompletion completion);
    // Every entry of the folder: the first page and each page after it while
    // the service has more. One failed page fails the whole listing.
    void listFolderToEnd(const std::string& path, ListFolderCompletion completion);
    // files/download straight into the local file, which is replaced when
    // overwrite is set and otherwise must not exist yet. The returned task
    // cancels the transfer (the transfers below return one too); a cancelled
    // transfer completes with a cancellation error and writes nothing more.
    std::shared_ptr<http::HttpTask> download(const std::string& path, const std::string& localPath, bool overwrite, MetadataCompletion completion,
        Progress progress = {});
    // The local file, read while it is sent: in one files/upload request up
    // to the single-upload limit, otherwise in an upload session
    // (files/upload_session/start, append_v2, finish). An upload that finds
    // the path taken by a file of exactly its bytes (same size and content
    // hash: its own earlier attempt, carried out although its answer was
    // lost) is done, with that file's metadata.
    std::shared_ptr<http::HttpTask> upload(const std::string& path, const DropboxWriteMode& mode, const std::string& localPath,
        MetadataCompletion completion, Progress progress = {});
    // files/get_metadata: the item's metadata.
    std::shared_ptr<http::HttpTask> getMetadata(const std::string& path, MetadataCompletion completion);
    // files/delete_v2: the deleted item's metadata.
    void deleteV2(const std::string& path, MetadataCompletion completion);
    // files/move_v2: the item at `from` moved or renamed to `to`, the same
    // item (its id, revisions and sharing go with it); never onto an item
    // already there. The moved item's metadata.
    void moveV2(const std::string& from, const std::string& to, MetadataCompletion completion);

    // Where an upload switches to a session, and the session's chunk size
    // (tests set small ones).
    void setSingleUploadLimit(std::int64_t bytes) { singleUploadLimit_ = bytes; }
    void setSessionChunkSize(std::int64_t bytes) { sessionChunkSize_ = bytes; }

    using ResponseHandler = std::function<void(http::HttpResponse)>;
    using ByteProgress = std::function<void(std::int64_t done, std::int64_t expected)>;
    // Sends the request with the account's token; a token that cannot be had
    // ends the call with an Auth error.
    std::shared_ptr<http::HttpTask> send(http::HttpRequest request, ResponseHandler handler, ByteProgress progress = {});
    const DropboxEndpoints& endpoints() const { return endpoints_; }

private:
    static ByteProgress byteProgress(Progress progress);
    MetadataCompletion acceptingOwnFile(const std::string& path, const std::string& localPath, std::int64_t size,
        std::shared_ptr<http::HttpTask> task, MetadataCompletion completion);
    ListFolderCompletion gatherPages(std::shared_ptr<DropboxListFolderResult> gathered, ListFolderCompletion completion);

    DropboxEndpoints endpoints_;
    http::HttpClient& http_;
    std::shared_ptr<auth::OAuthSession> session_;
    std::int64_t singleUploadLimit_ = SingleUploadLimit;
    std::int64_t sessionChunkSize_ = SessionChunkSize;
};

}  // namespace services::dropbox
