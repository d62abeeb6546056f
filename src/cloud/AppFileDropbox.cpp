#include "cloud/AppFileDropbox.h"

#include "cloud/AppFileDropboxFactory.h"

#include "platform/base/FailureReason.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "services/auth/OAuthError.h"
#include "services/dropbox/DropboxClient.h"
#include "services/dropbox/DropboxContentHash.h"
#include "services/http/HttpError.h"
#include "services/dropbox/DropboxUserClient.h"
#include "vexo/VEXODoc.h"

#include <algorithm>
#include <functional>

namespace orvanta {

namespace {

using services::dropbox::DropboxError;
using services::dropbox::DropboxMetadata;
using services::dropbox::DropboxUserClient;
using services::dropbox::DropboxWriteMode;

DropboxUserClient::Progress reportingProgress(const TransferProgress& progress)
{
    // A request sent again starts its count again; what the caller is shown
    // never goes back.
    return [progress, shown = std::make_shared<double>(0)](std::int64_t, std::int64_t written, std::int64_t expected) {
        *shown = std::max(*shown, transferPercent(written, expected));
        progress(*shown, TransferStateInProgress);
    };
}

}  // namespace

AppFileDropbox::AppFileDropbox(std::vector<std::string> pathComponents)
    : pathComponents_(std::move(pathComponents))
{
}

std::shared_ptr<AppFileDropbox> AppFileDropbox::root()
{
    auto top = std::make_shared<AppFileDropbox>(std::vector<std::string> {});
    top->isDir_ = true;
    return top;
}

AppFileFactory& AppFileDropbox::dropboxFactory()
{
    static AppFileDropboxFactory factory;
    return factory;
}

void AppFileDropbox::ensureClient()
{
    // The linked account's client of now: after the sign-in was given up and
    // the user signed in again, a file opened before uses the new one.
    if (auto current = services::dropbox::DropboxClient::shared().authorizedClient())
        client_ = std::move(current);
}

std::string AppFileDropbox::path() const
{
    std::string joined;
    for (const auto& name : pathComponents_)
        joined += "/" + name;
    return joined;
}

void AppFileDropbox::enumerateDir(EnumerateCompletion completion)
{
    ensureClient();
    if (!client_) {
        // With no account linked nothing can be listed; the caller still gets
        // its one completion.
        platform::MainQueue::main().async([completion = std::move(completion)] {
            completion({}, services::auth::OAuthError::make(services::auth::OAuthError::NotSignedIn));
        });
        return;
    }
    // The listing needs only the folder's names, so the folder itself is not kept.
    auto handle = [components = pathComponents_, completion = std::move(completion)](
                      std::optional<services::dropbox::DropboxListFolderResult> result,
                      std::optional<DropboxError> error) {
        std::vector<AppFileRef> children;
        if (result) {
            for (const auto& entry : result->entries) {
                if (!entry.isFile() && !entry.isFolder())
                    continue;
                auto names = components;
                names.push_back(entry.name);
                auto child = std::make_shared<AppFileDropbox>(std::move(names));
                child->isDir_ = entry.isFolder();
                if (entry.isFile()) {
                    child->fileSize_ = entry.size;
                    child->modDate_ = entry.serverModified;
                }
                children.push_back(std::move(child));
            }
        }
        // Every failure is reported, the service refusing the listing (a folder
        // that is gone) included, in the service's words: an empty folder is
        // never shown in place of one that could not be listed.
        std::optional<platform::Error> failure;
        if (error)
            failure = error->error;
        completion(std::move(children), std::move(failure));
    };
    // The listing follows the service's cursor to its last page, so a large
    // folder is listed whole.
    client_->listFolderToEnd(path(), std::move(handle));
}

AppFileRef AppFileDropbox::childWithName(const std::string& name)
{
    auto names = pathComponents_;
    names.push_back(name);
    return std::make_shared<AppFileDropbox>(std::move(names));
}

void AppFileDropbox::updateFromLocalFile(const std::string& localPath, TransferProgress progress)
{
    transfer(true, localPath, std::move(progress));
}

void AppFileDropbox::copyToLocalFile(const std::string& localPath, TransferProgress progress)
{
    transfer(false, localPath, std::move(progress));
}

void AppFileDropbox::transfer(bool upload, const std::string& localPath, TransferProgress progress)
{
    ensureClient();
    if (!client_) {
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    // The object is held weakly; the caller's progress block strongly, so the
    // final report comes even when the object is gone.
    setLastTransferError(std::nullopt);
    auto finish = [weak = weak_from_this(), progress, upload, localPath](std::optional<DropboxMetadata> metadata,
                      std::optional<DropboxError> error) {
        auto self = weak.lock();
        // An upload refused because the path holds another revision, after
        // an upload of this object whose answer was lost: when what Dropbox
        // holds is what that upload sent, the revision is this program's own,
        // and the upload goes again with it.
        if (upload && self && error && error->isRouteError() && error->summary.starts_with("path/conflict")
            && self->lostUpload_) {
            auto lost = *self->lostUpload_;
            self->lostUpload_.reset();
            self->client_->getMetadata(self->path(),
                [weak, progress, localPath, lost, error](std::optional<DropboxMetadata> there, std::optional<DropboxError>) {
                    auto self = weak.lock();
                    if (self && there && there->isFile() && there->contentHash == lost) {
                        self->rev_ = there->rev;
                        // The bar showed this upload whole once; the second
                        // sending reports only its end.
                        self->transfer(true, localPath, [progress](double percent, TransferState state) {
                            if (state != TransferStateInProgress)
                                progress(percent, state);
                        });
                        return;
                    }
                    if (self)
                        self->setLastTransferError(platform::FileError::onService(
                            platform::FileError::ChangedOnService, error->error.localizedDescription()));
                    progress(100, TransferStateFailed);
                });
            return;
        }
        // What an upload whose answer never came (or came as a server
        // error) sent, for the next upload to know its own revision by.
        if (upload && self && error && !metadata
            && ((error->kind == DropboxError::Kind::Transport && !(error->error.domain() == services::http::HttpError::Domain && error->error.code() == services::http::HttpError::Cancelled))
                || error->status >= 500 || error->earlierAttemptUnanswered))
            self->lostUpload_ = services::dropbox::DropboxContentHash::ofFile(localPath);
        if (!metadata) {
            // Why, in Dropbox's words, for the alert the caller shows. An
            // upload refused for a conflict (another revision there, or a
            // file where none was expected) is told as the file having
            // changed on Dropbox.
            if (self && error) {
                if (upload && error->isRouteError() && error->summary.starts_with("path/conflict"))
                    self->setLastTransferError(platform::FileError::onService(platform::FileError::ChangedOnService,
                        error->error.localizedDescription()));
                else
                    self->setLastTransferError(error->error);
            }
            progress(100, TransferStateFailed);
            return;
        }
        if (self) {
            self->rev_ = metadata->rev;
            if (upload) {
                self->overwriteNext_ = false;
                self->lostUpload_.reset();
            }
        }
        progress(100, TransferStateSucceeded);
    };
    if (upload) {
        // After a conflict the user chose to replace what Dropbox holds.
        auto mode = overwriteNext_ ? DropboxWriteMode::overwrite()
            : rev_                 ? DropboxWriteMode::update(*rev_)
                                   : DropboxWriteMode::add();
        transfers_.add(client_->upload(path(), mode, localPath, std::move(finish), reportingProgress(progress)));
    } else {
        transfers_.add(
            client_->download(path(), localPath, /*overwrite=*/true, std::move(finish), reportingProgress(progress)));
    }
}

bool AppFileDropbox::canMoveTo(const AppFile& destination) const
{
    auto* other = dynamic_cast<const AppFileDropbox*>(&destination);
    return other && !pathComponents_.empty() && !other->pathComponents_.empty();
}

void AppFileDropbox::take(const DropboxMetadata& metadata)
{
    rev_ = metadata.rev;
    isDir_ = metadata.isFolder();
    if (metadata.isFile()) {
        fileSize_ = metadata.size;
        modDate_ = metadata.serverModified;
    }
}

void AppFileDropbox::moveToFile(const AppFileRef& destination, DeleteCompletion completion)
{
    auto target = std::dynamic_pointer_cast<AppFileDropbox>(destination);
    ensureClient();
    if (!target || !client_) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    const auto from = path();
    const auto to = target->path();
    auto landed = [weak = weak_from_this(), target, completion](
                      std::optional<DropboxMetadata> metadata, std::optional<DropboxError> error) {
        if (auto self = weak.lock(); self && error)
            self->setLastTransferError(error->error);
        if (metadata) {
            // The moved item keeps the revision it had: a later save through
            // the destination still guards against someone else's change.
            auto rev = metadata->rev;
            target->take(*metadata);
            if (auto self = weak.lock(); self && self->rev_ && rev.empty())
                target->rev_ = self->rev_;
        }
        completion(metadata.has_value());
    };
    if (from == to) {
        // The same name in the same folder: nothing to do, and nothing asked.
        platform::MainQueue::main().async([weak = weak_from_this(), target, completion] {
            if (auto self = weak.lock())
                target->rev_ = self->rev_;
            completion(true);
        });
        return;
    }
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    if (lower(from) != lower(to)) {
        client_->moveV2(from, to, std::move(landed));
        return;
    }
    // Dropbox paths ignore case, and files/move_v2 refuses a rename of an
    // item onto itself ("we do not currently support case-only renaming",
    // files/move_v2 in the HTTP documentation): the item goes to a free
    // name of its own beside it, then to the new spelling. A second step
    // that fails brings it back to the name it had.
    const auto aside = from + ".orvanta-rename";
    client_->moveV2(from, aside,
        [client = client_, from, aside, to, landed](std::optional<DropboxMetadata> metadata,
            std::optional<DropboxError> error) {
            if (!metadata) {
                landed(std::nullopt, std::move(error));
                return;
            }
            client->moveV2(aside, to,
                [client, from, aside, landed](std::optional<DropboxMetadata> metadata, std::optional<DropboxError> error) {
                    if (metadata) {
                        landed(std::move(metadata), std::nullopt);
                        return;
                    }
                    client->moveV2(aside, from, [landed, error](std::optional<DropboxMetadata>, std::optional<DropboxError>) {
                        landed(std::nullopt, error);
                    });
                });
        });
}

void AppFileDropbox::deleteFileOnCompletion(DeleteCompletion completion)
{
    ensureClient();
    if (!client_) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    client_->deleteV2(path(), [weak = weak_from_this(), completion = std::move(completion)](
                                   std::optional<DropboxMetadata> metadata, std::optional<DropboxError> error) {
        if (auto self = weak.lock(); self && error)
            self->setLastTransferError(error->error);
        completion(metadata.has_value());
    });
}

std::optional<std::string> AppFileDropbox::displayPath() const
{
    // The top folder reads "DropBox"; every item below it "Dropbox" and its path.
    if (pathComponents_.empty())
        return std::string("DropBox");
    return "Dropbox" + path();
}

int AppFileDropbox::docType() const
{
    return vexo::VEXODoc::docTypeFromFileExtension(pathComponents_.empty() ? std::string() : pathComponents_.back());
}

AppFileRef AppFileDropbox::parentDir() const
{
    if (pathComponents_.empty())
        return nullptr;
    return std::make_shared<AppFileDropbox>(
        std::vector<std::string>(pathComponents_.begin(), pathComponents_.end() - 1));
}

bool AppFileDropbox::isEqual(const AppFile& other) const
{
    if (other.type() != type())
        return false;
    auto* dropbox = dynamic_cast<const AppFileDropbox*>(&other);
    return dropbox && dropbox->pathComponents_ == pathComponents_;
}

std::size_t AppFileDropbox::hash() const
{
    std::size_t seed = pathComponents_.size();
    for (const auto& name : pathComponents_)
        seed ^= std::hash<std::string> {}(name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

AppFileRef AppFileDropbox::copy() const
{
    auto twin = std::make_shared<AppFileDropbox>(pathComponents_);
    twin->isDir_ = isDir_;
    twin->fileSize_ = fileSize_;
    twin->modDate_ = modDate_;
    return twin;
}

std::string AppFileDropbox::description() const
{
    return "<" + className() + ": " + (pathComponents_.empty() ? std::string("/") : path())
        + " rev:" + rev_.value_or("(null)") + ">";
}

void AppFileDropbox::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStrings("PathNamesKey", pathComponents_);
    coder.encodeString("RevKey", rev_);
    coder.encodeBool("IsDirKey", isDir_);
    coder.encodeInt64("FileSizeKey", fileSize_);
    coder.encodeDate("ModDateKey", modDate_);
}

std::shared_ptr<AppFileDropbox> AppFileDropbox::decode(platform::KeyedUnarchiver& coder)
{
    auto names = coder.decodeStrings("PathNamesKey");
    auto rev = coder.decodeString("RevKey");
    bool isDir = coder.decodeBool("IsDirKey");
    auto size = coder.decodeInt64("FileSizeKey");
    auto date = coder.decodeDate("ModDateKey");
    if (!names)
        return nullptr;
    auto file = std::make_shared<AppFileDropbox>(std::move(*names));
    file->rev_ = std::move(rev);
    file->isDir_ = isDir;
    file->fileSize_ = size;
    file->modDate_ = date;
    return file;
}

}  // namespace orvanta
