/*
 * Represents a file or folder on Box as two parallel lists, item ids and names from the top folder
 * down, held as shared lists that each object extends by copying. Every operation first asks for
 * the signed-in client. With none, it reports failure once, later on the main queue. Otherwise
 * each operation ends in exactly one completion or final progress report. Downloads and uploads
 * record Box's etag, and later new versions go up under that etag. An upload refused as changed or
 * gone sets an error that overwriteOnNextCopyIn reads to retarget the next upload. A path whose
 * last id is InvalidId is not on Box yet, and uploading it as a new file replaces that id with the
 * one Box gives.
 */
#include "cloud/AppFileBox.h"

#include "cloud/AppFileBoxFactory.h"

#include "platform/base/FailureReason.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "services/auth/OAuthError.h"
#include "services/box/BoxClient.h"
#include "services/box/BoxUserClient.h"
#include "services/HexDigest.h"
#include "services/http/HttpError.h"
#include "services/http/HttpTask.h"
#include "vexo/VEXODoc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <functional>

namespace orvanta {

namespace {

using services::box::BoxError;
using services::box::BoxItem;
using services::box::BoxUserClient;

// Turns the client's byte counts into the caller's percentage, always as in progress; each
// operation's completion sends the final report itself.
BoxUserClient::Progress reportingProgress(const TransferProgress& progress)
{
    return [progress](std::int64_t transferred, std::int64_t expected) {
        progress(transferPercent(transferred, expected), TransferStateInProgress);
    };
}

// An upload refused because the file changed or went away on Box is told
// so, in Box's words: a version refused for a stale precondition (412), a
// name taken by a file made meanwhile (409), a file no longer there (404).
platform::Error uploadError(const BoxError& error)
{
    using platform::FileError::onService;
    // Only HTTP errors are mapped; any other failure, or an HTTP status not named here (a 409 with
    // another code, say), passes through as Box reported it.
    if (error.kind == BoxError::Kind::Http) {
        if (error.status == 412 || (error.status == 409 && error.code == "item_name_in_use"))
            return onService(platform::FileError::ChangedOnService, error.error.localizedDescription());
        if (error.status == 404)
            return onService(platform::FileError::GoneFromService, error.error.localizedDescription());
    }
    return error.error;
}

// Null when no account is signed in, which is why every operation below checks it before doing
// anything.
std::shared_ptr<BoxUserClient> signedInClient()
{
    return services::box::BoxClient::shared().authorizedClient();
}

// Copies rather than changes the list, so other objects sharing it keep their path; for example
// {"A","B"} with "C" gives {"A","B","C"}.
AppFileBox::Strings appended(const AppFileBox::Strings& strings, const std::string& last)
{
    auto longer = std::make_shared<std::vector<std::string>>(*strings);
    longer->push_back(last);
    return longer;
}

// The list must not be empty, since the last entry is dropped by stepping back one from the end.
AppFileBox::Strings withoutLast(const AppFileBox::Strings& strings)
{
    return std::make_shared<const std::vector<std::string>>(strings->begin(), strings->end() - 1);
}

}  // namespace

AppFileBox::AppFileBox(std::vector<std::string> pathIDs, std::vector<std::string> pathNames)
    : AppFileBox(std::make_shared<const std::vector<std::string>>(std::move(pathIDs)),
          std::make_shared<const std::vector<std::string>>(std::move(pathNames)))
{
}

AppFileBox::AppFileBox(Strings pathIDs, Strings pathNames)
    : pathIDs_(std::move(pathIDs))
    , pathNames_(std::move(pathNames))
{
}

// The empty path: itemId gives RootFolderId and displayPath gives just "Box".
std::shared_ptr<AppFileBox> AppFileBox::root()
{
    auto top = std::make_shared<AppFileBox>(std::vector<std::string> {}, std::vector<std::string> {});
    top->isDir_ = true;
    return top;
}

// A function-local static, so the process has one factory, made on first use.
AppFileFactory& AppFileBox::boxFactory()
{
    static AppFileBoxFactory factory;
    return factory;
}

// For a child made by childWithName and not yet uploaded, this is InvalidId, which
// updateFromLocalFile reads as "upload as a new file".
std::string AppFileBox::itemId() const
{
    return pathIDs_->empty() ? std::string(RootFolderId) : pathIDs_->back();
}

void AppFileBox::enumerateDir(EnumerateCompletion completion)
{
    auto client = signedInClient();
    if (!client) {
        // With no account signed in nothing can be listed; the caller still gets
        // its one completion.
        platform::MainQueue::main().async([completion = std::move(completion)] {
            completion({}, services::auth::OAuthError::make(services::auth::OAuthError::NotSignedIn));
        });
        return;
    }
    // The object is held weakly: if it is gone by the answer, the list comes back empty, but the
    // completion still runs and still carries any error.
    auto handle = [weak = weak_from_this(), completion = std::move(completion)](
                      std::vector<BoxItem> items, std::optional<BoxError> error) {
        std::vector<AppFileRef> children;
        auto self = weak.lock();
        if (!error && self) {
            for (const auto& item : items) {
                // Each child extends this folder's ids and names by one entry, and takes its
                // folder flag, size and date from the listing.
                auto child = std::shared_ptr<AppFileBox>(
                    new AppFileBox(appended(self->pathIDs_, item.id), appended(self->pathNames_, item.name)));
                child->isDir_ = item.isFolder();
                child->fileSize_ = item.size;
                child->modDate_ = item.modifiedAt;
                children.push_back(std::move(child));
            }
        }
        completion(std::move(children), error ? std::optional<platform::Error>(error->error) : std::nullopt);
    };
    client->folderItems(itemId(), std::move(handle));
}

AppFileRef AppFileBox::childWithName(const std::string& name)
{
    // No lookup is made on Box: the name gets InvalidId, so an existing file of that name is only
    // met later as a 409 conflict on upload.
    return std::shared_ptr<AppFileBox>(new AppFileBox(appended(pathIDs_, InvalidId), appended(pathNames_, name)));
}

void AppFileBox::copyToLocalFile(const std::string& localPath, TransferProgress progress)
{
    auto client = signedInClient();
    if (!client) {
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    setLastTransferError(std::nullopt);
    // The file's size, SHA-1 and etag first: the download must come to that
    // size and SHA-1, and a later version goes up only while Box still has
    // that etag. The object is kept until the content is asked for, so that
    // a caller that lets go of it still gets the file.
    auto task = std::make_shared<services::http::HttpTask>();
    transfers_.add(task);
    client->fileInfo(itemId(), BoxUserClient::ItemFieldsWithEtag,
        [self = shared_from_this(), client, task, localPath, progress](
            std::optional<BoxItem> file, std::optional<BoxError> error) {
            // A missing item comes with the client's error; an item whose task was cancelled
            // meanwhile is reported as a cancelled HTTP request instead.
            if (!file || task->isCancelled()) {
                self->setLastTransferError(file ? services::http::HttpError::make(services::http::HttpError::Cancelled)
                                                : error->error);
                progress(100, TransferStateFailed);
                return;
            }
            task->follow(client->downloadFile(
                self->itemId(), localPath,
                [weak = std::weak_ptr<AppFileBox>(self), progress, etag = file->etag](std::optional<BoxError> error) {
                    if (auto self = weak.lock()) {
                        if (error)
                            self->setLastTransferError(error->error);
                        else
                            self->etag_ = etag;
                    }
                    progress(100, error ? TransferStateFailed : TransferStateSucceeded);
                },
                reportingProgress(progress), file));
        });
}

void AppFileBox::updateFromLocalFile(const std::string& localPath, TransferProgress progress)
{
    auto client = signedInClient();
    if (!client) {
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    setLastTransferError(std::nullopt);
    const std::string id = itemId();
    // An item already on Box gets a new version; a placeholder id gets a new file in the parent
    // folder below.
    if (id != InvalidId) {
        auto finish = [weak = weak_from_this(), progress](std::optional<BoxItem> file, std::optional<BoxError> error) {
            if (auto self = weak.lock()) {
                if (error)
                    self->setLastTransferError(uploadError(*error));
                else if (file)
                    self->etag_ = file->etag;
            }
            progress(100, error ? TransferStateFailed : TransferStateSucceeded);
        };
        // A version refused for its etag after an attempt whose answer was
        // lost may be that attempt's own: Box then holds exactly these bytes.
        auto judged = [client, id, localPath, finish](std::optional<BoxItem> file, std::optional<BoxError> error) {
            // Everything but a 412 on an attempt whose earlier answer was lost finishes as it
            // came. A plain 412 means someone else changed the file.
            if (file || !error || error->status != 412 || !error->earlierAttemptUnanswered) {
                finish(std::move(file), std::move(error));
                return;
            }
            // The second request's own error is ignored: if it fails, the original 412 is what the
            // caller sees.
            client->fileInfo(id, BoxUserClient::ItemFieldsWithEtag,
                [localPath, finish, error](std::optional<BoxItem> there, std::optional<BoxError>) {
                    // The local file's SHA-1 is compared with the one Box holds. On a match the
                    // upload counts as done, and Box's item supplies the new etag.
                    auto sha1 = services::hexDigestOfFile(localPath, EVP_sha1());
                    if (there && sha1 && services::sameHexDigest(*sha1, there->sha1))
                        finish(std::move(there), std::nullopt);
                    else
                        finish(std::nullopt, error);
                });
        };
        // The guard is the etag from the last transfer; after overwriteOnNextCopyIn it is empty.
        transfers_.add(client->uploadNewVersion(id, localPath, std::move(judged), reportingProgress(progress), etag_));
        return;
    }
    // The parent is the second-to-last id. For ids {"F1", InvalidId} the parent is "F1"; a
    // one-entry path lies in the top folder.
    const std::string parentId = pathIDs_->size() < 2 ? std::string(RootFolderId) : (*pathIDs_)[pathIDs_->size() - 2];
    // The object is held weakly; the caller's progress block strongly, so the
    // final report comes even when the object is gone.
    auto finish = [weak = weak_from_this(), progress](std::optional<BoxItem> file, std::optional<BoxError> error) {
        if (auto self = weak.lock()) {
            if (!error && file) {
                // The placeholder id is replaced by the id Box gave, so the next upload goes up as
                // a new version of this file.
                self->pathIDs_ = appended(withoutLast(self->pathIDs_), file->id);
                self->etag_ = file->etag;
                self->conflictingId_.clear();
            } else if (error) {
                self->setLastTransferError(uploadError(*error));
                // The first item Box names as conflicting is remembered for overwriteOnNextCopyIn;
                // with none listed, any earlier one is cleared.
                self->conflictingId_ = error->conflicts.empty() ? std::string() : error->conflicts.front().id;
            }
        }
        progress(100, error ? TransferStateFailed : TransferStateSucceeded);
    };
    const std::string name = pathNames_->empty() ? std::string() : pathNames_->back();
    transfers_.add(client->uploadNewFile(parentId, localPath, name, std::move(finish), reportingProgress(progress)));
}

void AppFileBox::overwriteOnNextCopyIn()
{
    const auto& why = lastTransferError();
    // Only the changed or gone errors made by uploadError lead anywhere. Other failures, or an
    // empty path, leave the target and etag as they are.
    if (!why || why->domain() != platform::FileError::Domain || pathIDs_->empty())
        return;
    // A file gone from Box is made again in its folder; a name taken by a
    // file made meanwhile gets this content as that file's new version.
    // A version refused because someone changed the file goes without
    // If-Match.
    if (why->code() == platform::FileError::GoneFromService)
        pathIDs_ = appended(withoutLast(pathIDs_), InvalidId);
    else if (why->code() == platform::FileError::ChangedOnService && !conflictingId_.empty())
        pathIDs_ = appended(withoutLast(pathIDs_), conflictingId_);
    // Cleared in every case that gets here, including a 412 with no conflicting id. The next
    // version then goes to the same id with no guard.
    etag_.clear();
}

bool AppFileBox::canMoveTo(const AppFile& destination) const
{
    auto* other = dynamic_cast<const AppFileBox*>(&destination);
    // The source must already exist on Box (a real last id), and the destination must be a Box
    // path below the top folder.
    return other && !pathIDs_->empty() && pathIDs_->back() != InvalidId && !other->pathIDs_->empty();
}

void AppFileBox::moveToFile(const AppFileRef& destination, DeleteCompletion completion)
{
    auto target = std::dynamic_pointer_cast<AppFileBox>(destination);
    auto client = signedInClient();
    if (!target || !client) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    auto parentOf = [](const Strings& ids) {
        return ids->size() < 2 ? std::string(RootFolderId) : (*ids)[ids->size() - 2];
    };
    const auto folder = parentOf(pathIDs_);
    const auto newFolder = parentOf(target->pathIDs_);
    const auto name = pathNames_->back();
    const auto newName = target->pathNames_->back();
    // The moved item is this one: the destination takes its id.
    auto becomeSource = [target, id = itemId(), isDir = isDir_, size = fileSize_, date = modDate_, etag = etag_]() {
        target->pathIDs_ = appended(withoutLast(target->pathIDs_), id);
        target->etag_ = etag;
        target->isDir_ = isDir;
        target->fileSize_ = size;
        target->modDate_ = date;
    };
    if (folder == newFolder && name == newName) {
        // The same name in the same folder: nothing to do, and nothing asked.
        becomeSource();
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(true); });
        return;
    }
    // One request renames and, only when the folder differs, moves; a null folder keeps the item
    // where it is.
    client->updateFile(itemId(), newName, folder == newFolder ? std::nullopt : std::optional<std::string>(newFolder),
        [weak = weak_from_this(), target, becomeSource, completion = std::move(completion)](
            std::optional<BoxItem> file, std::optional<BoxError> error) {
            if (file) {
                becomeSource();
                // A rename gives the file a new etag; a guard held before it
                // goes on with the new one.
                if (!target->etag_.empty() && !file->etag.empty())
                    target->etag_ = file->etag;
            } else if (auto self = weak.lock(); self && error)
                self->setLastTransferError(error->error);
            // Success is judged by whether Box returned the item, not by the error.
            completion(file.has_value());
        });
}

void AppFileBox::deleteFileOnCompletion(DeleteCompletion completion)
{
    auto client = signedInClient();
    if (!client) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    client->deleteFile(itemId(), [weak = weak_from_this(), completion = std::move(completion)](
                                     std::optional<BoxError> error) {
        if (auto self = weak.lock(); self && error)
            self->setLastTransferError(error->error);
        // True only when no error came back.
        completion(!error);
    });
}

std::optional<std::string> AppFileBox::displayPath() const
{
    // Names {"Docs","a.docx"} give "Box/Docs/a.docx".
    std::string path = "Box";
    for (const auto& name : *pathNames_)
        path += "/" + name;
    return path;
}

int AppFileBox::docType() const
{
    // The type is read from the last name's extension; the top folder has no name and so passes an
    // empty one.
    return vexo::VEXODoc::docTypeFromFileExtension(pathNames_->empty() ? std::string() : pathNames_->back());
}

AppFileRef AppFileBox::parentDir() const
{
    // The top folder has no parent.
    if (pathNames_->empty())
        return nullptr;
    auto parent = std::shared_ptr<AppFileBox>(new AppFileBox(withoutLast(pathIDs_), withoutLast(pathNames_)));
    parent->isDir_ = true;
    return parent;
}

bool AppFileBox::isEqual(const AppFile& other) const
{
    if (other.type() != type())
        return false;
    auto* box = dynamic_cast<const AppFileBox*>(&other);
    // Compared by ids alone; the names play no part.
    return box && *box->pathIDs_ == *pathIDs_;
}

std::size_t AppFileBox::hash() const
{
    // Mixes each id into the seed in order, so equal id lists, which isEqual treats as equal, give
    // equal hashes.
    std::size_t seed = pathIDs_->size();
    for (const auto& id : *pathIDs_)
        seed ^= std::hash<std::string> {}(id) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

AppFileRef AppFileBox::copy() const
{
    // The twin shares the id and name lists and copies the metadata and etag.
    auto twin = std::shared_ptr<AppFileBox>(new AppFileBox(pathIDs_, pathNames_));
    twin->isDir_ = isDir_;
    twin->fileSize_ = fileSize_;
    twin->modDate_ = modDate_;
    twin->etag_ = etag_;
    return twin;
}

std::string AppFileBox::description() const
{
    std::string ids;
    for (const auto& id : *pathIDs_)
        ids += "/" + id;
    // The top folder shows its ids as "/", giving something like "<…: Box ids:/>".
    return "<" + className() + ": " + *displayPath() + " ids:" + (ids.empty() ? std::string("/") : ids) + ">";
}

void AppFileBox::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Only the path, metadata and etag are archived; the last transfer error and the conflicting
    // id are not.
    coder.encodeStrings("PathIDsKey", *pathIDs_);
    coder.encodeStrings("PathNamesKey", *pathNames_);
    coder.encodeBool("IsDirKey", isDir_);
    coder.encodeInt64("FileSizeKey", fileSize_);
    coder.encodeDate("ModDateKey", modDate_);
    // A document reopened after a relaunch still guards against a newer
    // version saved by someone else.
    if (!etag_.empty())
        coder.encodeString("EtagKey", etag_);
}

std::shared_ptr<AppFileBox> AppFileBox::decode(platform::KeyedUnarchiver& coder)
{
    auto ids = coder.decodeStrings("PathIDsKey");
    auto names = coder.decodeStrings("PathNamesKey");
    bool isDir = coder.decodeBool("IsDirKey");
    auto size = coder.decodeInt64("FileSizeKey");
    auto date = coder.decodeDate("ModDateKey");
    auto etag = coder.decodeString("EtagKey");
    // Missing id or name lists make the decode fail; a missing etag becomes empty, which leaves
    // uploads unguarded.
    if (!ids || !names)
        return nullptr;
    auto file = std::make_shared<AppFileBox>(std::move(*ids), std::move(*names));
    file->isDir_ = isDir;
    file->fileSize_ = size;
    file->modDate_ = date;
    file->etag_ = etag.value_or("");
    return file;
}

}  // namespace orvanta
