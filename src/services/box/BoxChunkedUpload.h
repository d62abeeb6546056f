#pragma once

#include "services/box/BoxTypes.h"
#include "services/box/BoxUserClient.h"
#include "services/http/HttpTask.h"

#include <nlohmann/json.hpp>

#include <array>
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
// A commit that gets no answer, only server errors, or finds its session gone
// may have been carried out all the same: the file is then looked for with
// the whole file's SHA-1 (the version's file, or the name in the folder), and
// found, the upload is done. Not found after an answer that never came, the
// commit is sent once more, as the session still holds the parts.
//
// A part whose answer was lost is looked for in the session's own list of
// parts, and the upload goes on from what the session holds.
//
// The completion runs once, on the main queue; progress counts the file's
// bytes sent over all parts.
class BoxChunkedUpload : public std::enable_shared_from_this<BoxChunkedUpload> {
public:
    // Where the file goes: a new version of fileId, or else a new file of
    // that name in folderId. A version with an etag is committed only while
    // the file still has it.
    struct Target {
        std::string fileId;
        std::string folderId;
        std::string name;
        std::string etag;
    };

    BoxChunkedUpload(std::shared_ptr<BoxUserClient> client, Target target, std::string localPath, std::int64_t size,
        BoxUserClient::FileCompletion completion, BoxUserClient::Progress progress);

    // Makes the session with a POST of the body to the path below the upload
    // address, then sends the parts and commits.
    void start(const std::string& sessionPath, const nlohmann::json& body);
    // Cancels the step that is running and sends no further part; the session
    // is aborted and the completion gets the cancellation.
    const std::shared_ptr<http::HttpTask>& task() const { return task_; }

private:
    void sendPart(std::int64_t index);
    // The part at index may have reached the session although its answer
    // was lost: taken from the session's list when it is there with these
    // bytes, else sent again once (sendAgain), else the upload fails.
    void resumeFromSession(std::int64_t index, std::int64_t offset, std::int64_t length,
        const std::array<unsigned char, 20>& digest, bool sendAgain, BoxError error);
    void putPart(std::int64_t index, std::int64_t offset, std::int64_t length, const std::array<unsigned char, 20>& digest,
        bool sendAgain);
    void commit();
    // The commit's error stands unless the file is found with this upload's
    // bytes; commitAgain sends the commit once more when it is not.
    void findCommitted(BoxError error, bool commitAgain);
    void fail(BoxError error);
    // The cancellation as the completion gets it, when the task was cancelled.
    bool stopIfCancelled();
    std::string sessionUrl() const;

    std::shared_ptr<BoxUserClient> client_;
    Target target_;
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
    std::string wholeSha1_;
    bool committedAgain_ = false;
    std::shared_ptr<http::HttpTask> task_;
};

}  // namespace services::box
