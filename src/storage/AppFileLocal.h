#pragma once

#include "storage/AppFile.h"

#include "platform/base/FileAttributes.h"

namespace platform {
class KeyedUnarchiver;
}

namespace orvanta {

// A file or folder on the device. Three kinds:
// - an item of the Documents folder (writable),
// - a file handed in by another program (read-only and temporary: it leaves its
//   drop-off place once it has been copied out),
// - a resource of the application's bundle (read-only), such as a template.
//
// A read-only file is never written, moved or removed through this class: a
// bundle resource is the application's own, and a handed-in file leaves its
// drop-off place only by removeDropOffCopy.
//
// A value: its three fields never change, and nothing is cached; existence,
// folder flag, size and date are read from the file system at every call
// (a listing's snapshot, listedDetails, serves the browser's rows only).
class AppFileLocal final : public AppFile, public std::enable_shared_from_this<AppFileLocal> {
public:
    static constexpr const char* ClassName = "AppFileLocal";

    AppFileLocal(std::optional<platform::Url> url, bool isReadonly, bool isTemporary);

    // path is relative to the Documents folder; "" is the folder itself.
    static std::shared_ptr<AppFileLocal> documentFilePath(const std::string& relativePath);
    static std::shared_ptr<AppFileLocal> openInFilePath(const platform::Url& url);
    // fileName carries its extension; the object has no URL when the bundle has
    // no such resource.
    static std::shared_ptr<AppFileLocal> templateFilePath(const std::string& fileName);
    static std::string documentsPath();
    // Documents/Inbox, where the platform drops the files handed in.
    static std::string dropOffPath();
    static AppFileFactory& localFactory();

    // The path below the Documents folder, or nothing when the item lies outside it.
    std::optional<std::string> relativePath() const;
    std::optional<platform::FileAttributes> attributes() const;
    // What the content is now, as a token that changes when another program
    // replaces or writes the file (its inode, size and modification time, and
    // a fingerprint of its bytes for a change that keeps all three); nothing
    // when there is no file.
    std::optional<std::string> contentStamp() const;
    // Whether the file kept since a stamp was taken. A stamp of an older
    // version, without a fingerprint, is compared by what it holds.
    static bool sameContentStamp(const std::string& kept, const std::string& now);
    // The location the archive named, when the bookmark led elsewhere (the
    // file was moved or renamed since); nothing otherwise.
    const std::optional<platform::Url>& archivedURL() const { return archivedUrl_; }
    bool copyToFile(const AppFileLocal& destination) const;
    bool moveToFile(const AppFileLocal& destination) const;
    // Removes a handed-in file from the drop-off folder, for a hand-in that was
    // declined or dropped. Anything else, above all a file outside the drop-off
    // folder, is left alone: the user's own files are never handed-in copies.
    void removeDropOffCopy() const;

    // Lists on a thread of its own (at once, on a main queue whose clock is
    // stepped by hand); the completion runs on the main queue.
    void enumerateDir(EnumerateCompletion completion) override;
    // What the listing that made this child saw of it, for the browser's row,
    // so that a row need not ask the file system on the main thread. Nothing
    // for an object not made by a listing. Everything else asks the file.
    struct ListedDetails {
        bool isDir = false;
        platform::Date modDate;
        std::int64_t size = 0;
    };
    const std::optional<ListedDetails>& listedDetails() const { return listedDetails_; }
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string& localPath, TransferProgress progress) override;
    void copyToLocalFile(const std::string& localPath, TransferProgress progress) override;
    void deleteFileOnCompletion(DeleteCompletion completion) override;

    AppFileType type() const override { return AppFileTypeLocal; }
    std::string typeStr() const override { return "file"; }
    std::optional<platform::Url> url() const override { return url_; }
    std::optional<std::string> displayPath() const override;
    int docType() const override;
    bool isReadonly() const override { return isReadonly_; }
    bool isTemporary() const override { return isTemporary_; }
    bool exists() const override;
    bool isDir() const override;
    std::int64_t fileSize() const override;
    std::optional<platform::Date> modDate() const override;
    AppFileRef parentDir() const override;
    AppFileFactory& factory() const override { return localFactory(); }

    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override;
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Nothing when neither the bookmark nor the stored URL gives a location.
    static std::shared_ptr<AppFileLocal> decode(platform::KeyedUnarchiver& coder);

private:
    // A URL whose folder is resolved already.
    struct FolderResolved { };
    AppFileLocal(FolderResolved, platform::Url url, bool isReadonly, bool isTemporary);

    bool isDropOffCopy() const;
    // Where the content is and what it is: for a link, the item it points to.
    std::string contentPath() const;
    std::optional<platform::FileAttributes> contentAttributes() const;

    // Its folder's links resolved, so that every way to a file gives one URL.
    std::optional<platform::Url> url_;
    bool isReadonly_ = false;
    bool isTemporary_ = false;
    std::optional<platform::Url> archivedUrl_;
    std::optional<ListedDetails> listedDetails_;
};

}  // namespace orvanta
