#include "services/box/BoxChunkedUpload.h"

#include "platform/base/Url.h"
#include "services/HexDigest.h"
#include "services/http/HttpError.h"
#include "services/http/HttpRequest.h"
#include "services/http/HttpResponse.h"
#include "services/http/RetryPolicy.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace services::box {

namespace {

using Digest = std::array<unsigned char, 20>;

EVP_MD_CTX* context(const std::shared_ptr<void>& holder)
{
    return static_cast<EVP_MD_CTX*>(holder.get());
}

std::shared_ptr<void> newSha1()
{
    std::shared_ptr<void> holder(EVP_MD_CTX_new(), [](void* ctx) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx)); });
    if (holder)
        EVP_DigestInit_ex(context(holder), EVP_sha1(), nullptr);
    return holder;
}

Digest finish(const std::shared_ptr<void>& holder)
{
    Digest digest {};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context(holder), digest.data(), &length);
    return digest;
}

// The SHA-1 of the file's bytes in [offset, offset + length), read in small
// pieces, each also fed to the whole file's digest.
std::optional<Digest> hashPart(const std::string& path, std::int64_t offset, std::int64_t length,
    const std::shared_ptr<void>& whole)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    auto part = newSha1();
    bool ok = part && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
    std::vector<unsigned char> buffer(64 * 1024);
    while (ok && length > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
        const std::size_t read = std::fread(buffer.data(), 1, wanted, file);
        if (read == 0) {
            ok = false;
            break;
        }
        EVP_DigestUpdate(context(part), buffer.data(), read);
        EVP_DigestUpdate(context(whole), buffer.data(), read);
        length -= static_cast<std::int64_t>(read);
    }
    std::fclose(file);
    if (!ok)
        return std::nullopt;
    return finish(part);
}

// The form of the Digest header: "sha=" and the digest in base64.
std::string digestHeader(const Digest& digest)
{
    std::array<unsigned char, 32> text {};
    const int length = EVP_EncodeBlock(text.data(), digest.data(), static_cast<int>(digest.size()));
    return "sha=" + std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

BoxError fileError()
{
    BoxError error;
    error.kind = BoxError::Kind::Transport;
    error.error = http::HttpError::make(http::HttpError::CannotOpenFile);
    return error;
}

}  // namespace

BoxChunkedUpload::BoxChunkedUpload(std::shared_ptr<BoxUserClient> client, Target target, std::string localPath,
    std::int64_t size, BoxUserClient::FileCompletion completion, BoxUserClient::Progress progress)
    : client_(std::move(client))
    , target_(std::move(target))
    , localPath_(std::move(localPath))
    , size_(size)
    , completion_(std::move(completion))
    , progress_(std::move(progress))
    , wholeDigest_(newSha1())
    , task_(std::make_shared<http::HttpTask>())
{
}

bool BoxChunkedUpload::stopIfCancelled()
{
    if (!task_->isCancelled())
        return false;
    BoxError error;
    error.kind = BoxError::Kind::Transport;
    error.error = http::HttpError::make(http::HttpError::Cancelled);
    fail(std::move(error));
    return true;
}

std::string BoxChunkedUpload::sessionUrl() const
{
    return client_->endpoints().uploadUrl + "/2.0/files/upload_sessions/" + platform::Url::percentEncode(session_.id, "");
}

void BoxChunkedUpload::start(const std::string& sessionPath, const nlohmann::json& body)
{
    // Every step holds the upload until its answer, so it lives to the end.
    task_->follow(client_->send(http::HttpRequest::json("POST", client_->endpoints().uploadUrl + sessionPath, body),
        [self = shared_from_this()](http::HttpResponse response) {
            if (!response.isSuccess()) {
                self->completion_(std::nullopt, BoxError::fromResponse(response));
                return;
            }
            auto json = response.json();
            auto session = json ? BoxUploadSession::fromJson(*json) : std::nullopt;
            if (!session) {
                self->completion_(std::nullopt, BoxError::badResponse());
                return;
            }
            self->session_ = std::move(*session);
            self->sendPart(0);
        }));
}

void BoxChunkedUpload::sendPart(std::int64_t index)
{
    if (stopIfCancelled())
        return;
    const std::int64_t offset = index * session_.partSize;
    if (offset >= size_) {
        const auto whole = finish(wholeDigest_);
        commitDigest_ = digestHeader(whole);
        static constexpr char Hex[] = "0123456789abcdef";
        for (unsigned char byte : whole) {
            wholeSha1_ += Hex[byte >> 4];
            wholeSha1_ += Hex[byte & 15];
        }
        commit();
        return;
    }
    const std::int64_t length = std::min(session_.partSize, size_ - offset);
    auto digest = hashPart(localPath_, offset, length, wholeDigest_);
    if (!digest) {
        fail(fileError());
        return;
    }
    putPart(index, offset, length, *digest, /*sendAgain=*/true);
}

void BoxChunkedUpload::putPart(std::int64_t index, std::int64_t offset, std::int64_t length,
    const std::array<unsigned char, 20>& digest, bool sendAgain)
{
    if (stopIfCancelled())
        return;
    http::HttpRequest request;
    request.method = "PUT";
    request.url = sessionUrl();
    request.headers.set("Content-Type", "application/octet-stream");
    request.headers.set("Digest", digestHeader(digest));
    request.headers.set("Content-Range",
        "bytes " + std::to_string(offset) + "-" + std::to_string(offset + length - 1) + "/" + std::to_string(size_));
    request.bodyFile = localPath_;
    request.bodyFileOffset = offset;
    request.bodyFileLength = length;
    BoxUserClient::Progress partProgress;
    if (progress_) {
        partProgress = [progress = progress_, offset, size = size_](std::int64_t done, std::int64_t) {
            progress(offset + done, size);
        };
    }
    task_->follow(client_->send(std::move(request),
        [self = shared_from_this(), index, offset, length, digest, sendAgain](http::HttpResponse response) {
            // A part whose answer never came (or came as a server error, or
            // whose sending again was refused as overlapping) may be in the
            // session all the same: the session says what it holds, and the
            // upload goes on from there.
            const bool mayBeThere = response.transportError || response.status >= 500
                || (response.status == 416 && response.earlierAttemptUnanswered);
            if (!response.isSuccess() && mayBeThere && !response.isCancelled()) {
                self->resumeFromSession(index, offset, length, digest, sendAgain, BoxError::fromResponse(response));
                return;
            }
            if (!response.isSuccess()) {
                self->fail(BoxError::fromResponse(response));
                return;
            }
            auto json = response.json();
            if (!json || !json->is_object() || !json->contains("part") || !(*json)["part"].is_object()) {
                self->fail(BoxError::badResponse());
                return;
            }
            self->parts_.push_back((*json)["part"]);
            self->sendPart(index + 1);
        },
        std::move(partProgress)));
}

void BoxChunkedUpload::resumeFromSession(std::int64_t index, std::int64_t offset, std::int64_t length,
    const std::array<unsigned char, 20>& digest, bool sendAgain, BoxError error)
{
    if (stopIfCancelled())
        return;
    std::string sha1;
    for (unsigned char byte : digest) {
        static constexpr char Hex[] = "0123456789abcdef";
        sha1 += Hex[byte >> 4];
        sha1 += Hex[byte & 15];
    }
    // List parts (reference/get-files-upload-sessions-id-parts): the parts
    // the session holds, each with its offset, size and SHA-1. A part that is
    // not there never arrived, and is sent once more.
    task_->follow(client_->send(http::HttpRequest::get(sessionUrl() + "/parts?limit=1000"),
        [self = shared_from_this(), index, offset, length, digest, sha1, sendAgain, error = std::move(error)](
            http::HttpResponse response) {
            if (self->stopIfCancelled())
                return;
            auto json = response.isSuccess() ? response.json() : std::nullopt;
            if (!json || !json->is_object() || !json->contains("entries") || !(*json)["entries"].is_array()) {
                self->fail(error);
                return;
            }
            for (const auto& part : (*json)["entries"]) {
                if (part.is_object() && part.value("offset", std::int64_t(-1)) == offset
                    && part.value("size", std::int64_t(-1)) == length && sameHexDigest(part.value("sha1", ""), sha1)) {
                    self->parts_.push_back(part);
                    if (self->progress_)
                        self->progress_(offset + length, self->size_);
                    self->sendPart(index + 1);
                    return;
                }
            }
            if (sendAgain)
                self->putPart(index, offset, length, digest, /*sendAgain=*/false);
            else
                self->fail(error);
        }));
}

void BoxChunkedUpload::commit()
{
    if (stopIfCancelled())
        return;
    auto request = http::HttpRequest::json("POST", sessionUrl() + "/commit", { { "parts", parts_ } });
    request.headers.set("Digest", commitDigest_);
    if (!target_.etag.empty())
        request.headers.set("If-Match", target_.etag);
    // While the service is still processing the parts it answers 202 with
    // Retry-After, and the commit is sent again.
    request.retry = BoxUserClient::notReadyRetry();
    task_->follow(client_->send(std::move(request), [self = shared_from_this()](http::HttpResponse response) {
        if (!response.isSuccess()) {
            if (self->stopIfCancelled())
                return;
            // Server errors have been retried by now. A session that is gone
            // was committed by an earlier sending of this commit whose answer
            // was lost (or it expired; then the file will not be found).
            const bool unanswered = response.transportError.has_value();
            if (unanswered || response.status == 404 || response.status >= 500)
                self->findCommitted(BoxError::fromResponse(response), unanswered);
            else
                self->fail(BoxError::fromResponse(response));
            return;
        }
        auto json = response.json();
        auto file = json ? BoxItem::fromEntries(*json) : std::nullopt;
        if (!file) {
            self->fail(BoxError::badResponse());
            return;
        }
        self->completion_(std::move(file), std::nullopt);
    }));
}

void BoxChunkedUpload::findCommitted(BoxError error, bool commitAgain)
{
    auto decide = [self = shared_from_this(), error = std::move(error), commitAgain](std::optional<BoxItem> file) {
        if (self->stopIfCancelled())
            return;
        if (file) {
            self->completion_(std::move(file), std::nullopt);
            return;
        }
        if (commitAgain && !self->committedAgain_) {
            self->committedAgain_ = true;
            self->commit();
            return;
        }
        self->fail(error);
    };
    // Box gives every file's SHA-1 (reference/resources/file: sha1), in the
    // file's information and in a folder's items when the fields ask for it.
    if (!target_.fileId.empty()) {
        client_->fileInfo(target_.fileId, BoxUserClient::ItemFieldsWithSha1,
            [self = shared_from_this(), decide = std::move(decide)](std::optional<BoxItem> file, std::optional<BoxError>) {
                decide(file && sameHexDigest(file->sha1, self->wholeSha1_) ? std::move(file) : std::nullopt);
            });
        return;
    }
    client_->folderItems(
        target_.folderId,
        [self = shared_from_this(), decide = std::move(decide)](std::vector<BoxItem> items, std::optional<BoxError>) {
            for (auto& item : items) {
                if (!item.isFolder() && item.name == self->target_.name && sameHexDigest(item.sha1, self->wholeSha1_)) {
                    decide(std::move(item));
                    return;
                }
            }
            decide(std::nullopt);
        },
        1000, BoxUserClient::ItemFieldsWithSha1);
}

void BoxChunkedUpload::fail(BoxError error)
{
    // The session holds the parts sent so far on the service until it
    // expires; aborting frees them at once. Its answer changes nothing here.
    http::HttpRequest abort;
    abort.method = "DELETE";
    abort.url = sessionUrl();
    client_->send(std::move(abort), [](http::HttpResponse) {});
    completion_(std::nullopt, std::move(error));
}

}  // namespace services::box
