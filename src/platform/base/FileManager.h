#pragma once

#include "platform/base/Error.h"
#include "platform/base/FileAttributes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The one file manager through which every file-system call of the application
// goes. Every operation answers success or failure; none throws. Why the last
// failure of the calling thread happened is kept in lastError(), for alerts
// that say the reason (failureReason in FailureReason.h).
//
// Writes that replace something (createFileAtPath, replaceItemAtPathWithCopyOf)
// build the new content in an unnamed file of the target's folder, flush it to
// the disk and only then link it in under a name only this program writes and
// rename it over the target, so that a crash at any moment leaves either the
// old content or the new one, whole, and at most a leftover that is provably
// this program's own.
class FileManager {
public:
    static FileManager& defaultManager();

    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Symbolic links are followed: a dangling link does not exist.
    bool fileExistsAtPath(const std::string& path) const;
    bool fileExistsAtPath(const std::string& path, bool& isDirectory) const;

    // Whether this process may change the item (for a folder: add and remove
    // its entries).
    bool isWritableFileAtPath(const std::string& path) const;
    // Why a file that exists at the path may not be written over: a folder, not
    // a regular file, a read-only file (its mode, or a refusal to this process)
    // or a read-only disk. Nothing when it may, or when nothing is there.
    std::optional<Error> refusalToWriteFileAtPath(const std::string& path) const;
    // For a writer that failed without a reason of its own (the office saving
    // a document): why writing a file of about size bytes at the path fails,
    // as far as the file system shows (its folder gone, no permission, a
    // read-only disk or file, too little free room). Nothing when it shows none.
    std::optional<Error> whyWritingFails(const std::string& path, std::int64_t size) const;
    // Adds the owner's write permission to the item's mode.
    bool makeWritableByOwner(const std::string& path);
    // Takes from the file every permission that the model file does not give
    // (what is made from a private document is as private), keeping the
    // owner's reading and writing.
    bool narrowPermissions(const std::string& path, const std::string& model);
    // Leaves a folder of this program's own to its owner alone.
    bool restrictToOwner(const std::string& folder);

    // The longest entry name, in bytes, that the folder's file system takes.
    std::size_t maximumNameLength(const std::string& folder) const;

    // Nothing when the item cannot be read. A link is described itself, unless
    // links are followed to what they point to.
    enum class FollowLinks { No, Yes };
    std::optional<FileAttributes> attributesOfItemAtPath(
        const std::string& path, FollowLinks follow = FollowLinks::No) const;

    // The names of the folder's entries, hidden ones included, in the order the
    // file system gives them (no sorting). Nothing when the folder cannot be read.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;

    // Copies a file, a link or a whole folder. Fails when anything is already at
    // dst (it never replaces) or dst's folder is missing; a copy that fails half
    // way is removed.
    bool copyItemAtPath(const std::string& src, const std::string& dst);
    // Fails when anything is already at dst. Moves across file systems by copying.
    bool moveItemAtPath(const std::string& src, const std::string& dst);
    // Removes a file, a link (not its target) or a folder with all it holds.
    // Fails when nothing is there.
    bool removeItemAtPath(const std::string& path);
    // Without intermediates, fails when the parent is missing or anything is at
    // the path; with them, an existing folder counts as success.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories);
    // Creates or replaces the file with these bytes, atomically, readable by
    // its owner only: for what the program keeps for itself.
    bool createFileAtPath(const std::string& path, const std::vector<std::uint8_t>& contents);
    bool createFileAtPath(const std::string& path, const std::string& contents);
    // Nothing when the file cannot be read or is a folder.
    std::optional<std::vector<std::uint8_t>> contentsAtPath(const std::string& path) const;
    // Puts a copy of src at dst, replacing what is there; the old content stays
    // until the copy is complete. A file that is replaced keeps its mode, its
    // owner where this process may keep it, and its extended attributes; a file
    // that did not exist is created no more open than src.
    bool replaceItemAtPathWithCopyOf(const std::string& dst, const std::string& src);

    // Why the last operation of the calling thread that answered failure (or
    // nothing) failed: the system's errno in the POSIX domain, or a FileError.
    // A success does not clear it; read it right after the failure.
    Error lastError() const;

    // Tests only: called with the temporary file's path after it is written and
    // flushed and before it is renamed over the target.
    void setBeforeRenameHookForTesting(std::function<void(const std::string& temporaryPath)> hook);

private:
    FileManager() = default;

    std::function<void(const std::string&)> beforeRename_;
};

}  // namespace platform
