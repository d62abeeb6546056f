#pragma once

#include "services/box/BoxTypes.h"
#include "services/box/BoxUserClient.h"
#include "services/http/HttpTask.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace services::box {

// One large file sent to Box through an upload session: the session is made
// for the file's size, the parts go up one after another, each with its SHA-1
// digest and its byte range, and the commit lists them with the whole file's
// digest. Each part is read from disk while it is hashed and while it is sent,
// so no more than a small buffer of the file is ever in memory. A session
// that fails after it was made is aborted.
//
// The completion runs once, on the main queue; progress counts the file's
// bytes sent over all parts.
class BoxChunkedUpload : public std::enable_shared_from_this<BoxChunkedUpload> {
public:
    BoxChunkedUpload(std::shared_ptr<BoxUserClient> client, std::string localPath, std::int64_t size,
        BoxUserClient::FileCompletion completion, BoxUserClient::Progress progress);

    // Makes the session with a POST of the body to the path below the upload
    // address, then sends the parts and commits.
    void start(const std::string& sessionPath, const nlohmann::json& body);
    // Cancels the step that is running and sends no further part; the session
    // is aborted and the completion gets the cancellation.
    const std::shared_ptr<http::HttpTask>& task() const { return task_; }

private:
    void sendPart(std::int64_t index);
    void commit();
    void fail(BoxError error);
    // The cancellation as the completion gets it, when the task was cancelled.
    bool stopIfCancelled();
    std::string sessionUrl() const;

    std::shared_ptr<BoxUserClient> client_;
    std::string localPath_;
    std::int64_t size_ = 0;
    BoxUserClient::FileCompletion completion_;
    BoxUserClient::Progress progress_;

    BoxUploadSession session_;
    // The parts as the service acknowledged them, for the commit.
    nlohmann::json parts_ = nlohmann::json::array();
    // The digest of the whole file (an OpenSSL digest context), fed part by
    // part in order, and its Digest header once every part is in.
    std::shared_ptr<void> wholeDigest_;
    std::string commitDigest_;
    std::shared_ptr<http::HttpTask> task_;
};

}  // namespace services::box
