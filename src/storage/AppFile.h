#pragma once

#include "storage/AppFileType.h"
#include "storage/TransferState.h"

#include "platform/base/Archivable.h"
#include "platform/base/Date.h"
#include "platform/base/Error.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

class AppFile;
class AppFileFactory;

using AppFileRef = std::shared_ptr<AppFile>;
using EnumerateCompletion = std::function<void(std::vector<AppFileRef> children, std::optional<platform::Error> error)>;
using DeleteCompletion = std::function<void(bool ok)>;

// A file or folder in one of the storage places: the device, Google Drive, Box
// or Dropbox.
//
// The contract every storage place keeps, and every caller relies on:
// - Every completion and progress block is called on the main queue, after the
//   call that started the work has returned, even when the work was done at once.
// - A completion is called exactly once. A progress block follows the
//   TransferState sequence: zero or more in-progress reports, then exactly one
//   final report with 100 and Succeeded or Failed, then nothing.
// - Before the final Failed report of a transfer (or a failed deletion's
//   completion), the object keeps why it failed in lastTransferError(): the
//   device's error (platform::failureReason says it in plain words), or the
//   storage's own words where the storage gave any (a service's error
//   message), so that the alert the caller shows can say it; a transfer that
//   starts clears it.
// - After a failed copy out, whatever lies at the local path belongs to the caller.
//   Callers copy out to a path where nothing lies yet: the device refuses to
//   replace an item there, a cloud place may overwrite it.
// - A copy in replaces content the object read or wrote itself. A cloud place
//   that guards against overwriting someone else's change (Dropbox, by revision)
//   refuses to replace an existing file through an object that has not. A copy
//   in refused because the file changed or went away on the service fails
//   with platform::FileError::ChangedOnService or GoneFromService, in the
//   service's words; overwriteOnNextCopyIn lets the next one go ahead.
// - Objects are values: equal objects (same type and identifying path) hash
//   alike, and copy() makes an equal, independent object. They are the keys of
//   the file database, which copies each key it stores.
// - Listing gives children of the same class in no defined order.
// - Files are archived by their own class (className, encodeWithCoder) inside
//   the records that refer to them.
class AppFile : public platform::Archivable {
public:
    virtual ~AppFile() = default;

    virtual void enumerateDir(EnumerateCompletion completion) = 0;
    // The item of that name inside this folder, whether or not it exists yet.
    virtual AppFileRef childWithName(const std::string& name) = 0;
    // Replaces this file's content by the local file, creating it when missing.
    virtual void updateFromLocalFile(const std::string& localPath, TransferProgress progress) = 0;
    // Writes this file's content to the local path.
    virtual void copyToLocalFile(const std::string& localPath, TransferProgress progress) = 0;
    virtual void deleteFileOnCompletion(DeleteCompletion completion) = 0;
    // Stops the copies in and out this object has running. Each still makes its
    // final report, Failed, with the cancellation as lastTransferError, and
    // nothing more is written at its local path. An upload stopped before the
    // service answered may still have taken effect there. Device files copy at
    // once and have nothing to stop.
    virtual void cancelTransfers() { }
    // The user chose to replace what the storage now holds at this place: the
    // next copy in goes ahead although the file changed there since this
    // object last read or wrote it, and puts back a file that went away.
    // Storages that never refuse a copy in for that have nothing to do.
    virtual void overwriteOnNextCopyIn() { }
    // Whether moveToFile can take this item to the destination: both are in
    // one storage place that moves and renames items in place.
    virtual bool canMoveTo(const AppFile&) const { return false; }
    // Moves or renames this item to the destination (made by childWithName in
    // a folder of the same storage) with the storage's own move: the item
    // keeps its identity, history and sharing; nothing is made again and
    // nothing deleted. On success the destination stands for the moved item.
    // A destination with the item's own folder and name is done without a
    // request. Only called where canMoveTo says so.
    virtual void moveToFile(const AppFileRef& destination, DeleteCompletion completion)
    {
        (void)destination;
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
    }

    virtual AppFileType type() const = 0;
    virtual std::string typeStr() const = 0;
    // Set for device files only.
    virtual std::optional<platform::Url> url() const = 0;
    // What the user sees: the first component names the storage, the last is the
    // item's name. Nothing for a device file that has no URL.
    virtual std::optional<std::string> displayPath() const = 0;
    // What the working copy's name is made from: the display path, whose
    // last name has an extension the office can open and save the content
    // as. A storage whose names need not say their type adds one.
    virtual std::string workingCopyName() const { return displayPath().value_or(""); }
    virtual int docType() const = 0;
    virtual bool isReadonly() const = 0;
    virtual bool isTemporary() const = 0;
    virtual bool exists() const = 0;
    virtual bool isDir() const = 0;
    virtual std::int64_t fileSize() const = 0;
    virtual std::optional<platform::Date> modDate() const = 0;
    // Nothing at the top folder of the storage.
    virtual AppFileRef parentDir() const = 0;

    // The storage kind's class operations: root, sign-in and sign-out.
    virtual AppFileFactory& factory() const = 0;

    virtual bool isEqual(const AppFile& other) const = 0;
    virtual std::size_t hash() const = 0;
    virtual AppFileRef copy() const = 0;
    virtual std::string description() const = 0;

    const std::optional<platform::Error>& lastTransferError() const { return lastTransferError_; }

protected:
    void setLastTransferError(std::optional<platform::Error> error) { lastTransferError_ = std::move(error); }

private:
    std::optional<platform::Error> lastTransferError_;
};

// Hashing and equality of AppFile values, for maps and sets keyed by files.
struct AppFileHash {
    std::size_t operator()(const AppFileRef& file) const { return file ? file->hash() : 0; }
};

struct AppFileEqual {
    bool operator()(const AppFileRef& a, const AppFileRef& b) const
    {
        if (!a || !b)
            return a == b;
        return a->isEqual(*b);
    }
};

}  // namespace orvanta
