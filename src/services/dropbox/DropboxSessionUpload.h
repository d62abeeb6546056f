#pragma once

#include "services/dropbox/DropboxTypes.h"
#include "services/dropbox/DropboxUserClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace services::http {
class HttpTask;
struct HttpResponse;
}

namespace services::dropbox {

// One file larger than a files/upload request may carry, sent through an
// upload session: the first chunk starts the session, the next ones are
// appended in order (the last one closes it), and the finish commits the
// session to the path with the write mode. Each chunk is read from disk while
// it is sent, so no more than a small buffer of the file is ever in memory.
//
// The service counts the bytes it holds; when it says the offset sent is not
// its own (an answer lost after the bytes arrived, and the request sent
// again), the upload goes on from the service's offset.
//
// The completion runs once, on the main queue; progress counts the file's
// bytes sent over all chunks.
class DropboxSessionUpload : public std::enable_shared_from_this<DropboxSessionUpload> {
public:
    DropboxSessionUpload(std::shared_ptr<DropboxUserClient> client, std::string path, DropboxWriteMode mode,
        std::string localPath, std::int64_t size, std::int64_t chunkSize, DropboxUserClient::MetadataCompletion completion,
        DropboxUserClient::Progress progress);

    void start();
    // Cancels the step that is running and sends nothing more; the completion
    // gets the cancellation.
    const std::shared_ptr<http::HttpTask>& task() const { return task_; }

private:
    void sendChunk();
    void chunkAnswered(http::HttpResponse response, bool closing);
    void finish();
    // Goes on from the offset the service holds, when the answer names one
    // and the upload has not gone back and forth too often already.
    bool resumeAt(const http::HttpResponse& response);
    bool stopIfCancelled();
    void report(std::int64_t sent);

    std::shared_ptr<DropboxUserClient> client_;
    std::string path_;
    DropboxWriteMode mode_;
    std::string localPath_;
    std::int64_t size_ = 0;
    std::int64_t chunkSize_ = 0;
    DropboxUserClient::MetadataCompletion completion_;
    DropboxUserClient::Progress progress_;

    std::string sessionId_;
    std::int64_t offset_ = 0;
    std::int64_t reported_ = 0;
    int resumes_ = 0;
    std::shared_ptr<http::HttpTask> task_;
};

}  // namespace services::dropbox
