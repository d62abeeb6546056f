#pragma once

#include "cloud/RunningTransfers.h"
#include "storage/AppFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class KeyedUnarchiver;
}

namespace orvanta {

// A file or folder in the user's Box account, identified by the Box ids from
// the top of the account down to it (the top itself, the folder "0", has
// none), with the names of the same items beside them. Nothing is cached: a
// listing makes new objects from the service's answer, transfers go straight
// between the service and the caller's local file.
//
// An item made by childWithName is not on the service yet: its last id is the
// placeholder InvalidId until its first successful upload creates it and puts
// the service's id in its place. The id lists are immutable and shared between
// copies, so copies made before keep the placeholder.
class AppFileBox final : public AppFile, public std::enable_shared_from_this<AppFileBox> {
public:
    static constexpr const char* ClassName = "AppFileBox";
    static constexpr const char* InvalidId = "INVALID_ID";
    static constexpr const char* RootFolderId = "0";
    using Strings = std::shared_ptr<const std::vector<std::string>>;

    AppFileBox(std::vector<std::string> pathIDs, std::vector<std::string> pathNames);

    static std::shared_ptr<AppFileBox> root();
    static AppFileFactory& boxFactory();

    const std::vector<std::string>& pathIDs() const { return *pathIDs_; }
    const std::vector<std::string>& pathNames() const { return *pathNames_; }
    const std::string& etag() const { return etag_; }

    void enumerateDir(EnumerateCompletion completion) override;
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string& localPath, TransferProgress progress) override;
    void copyToLocalFile(const std::string& localPath, TransferProgress progress) override;
    void deleteFileOnCompletion(DeleteCompletion completion) override;
    void cancelTransfers() override { transfers_.cancelAll(); }
    void overwriteOnNextCopyIn() override;
    bool canMoveTo(const AppFile& destination) const override;
    // PUT /files/:id with the new name and, when it changes, the folder.
    void moveToFile(const AppFileRef& destination, DeleteCompletion completion) override;

    AppFileType type() const override { return AppFileTypeBox; }
    std::string typeStr() const override { return "box"; }
    std::optional<platform::Url> url() const override { return std::nullopt; }
    std::optional<std::string> displayPath() const override;
    int docType() const override;
    bool isReadonly() const override { return false; }
    bool isTemporary() const override { return false; }
    bool exists() const override { return false; }
    bool isDir() const override { return isDir_; }
    std::int64_t fileSize() const override { return fileSize_; }
    std::optional<platform::Date> modDate() const override { return modDate_; }
    AppFileRef parentDir() const override;
    AppFileFactory& factory() const override { return boxFactory(); }

    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override;
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Nothing when the archive has no list of ids or of names.
    static std::shared_ptr<AppFileBox> decode(platform::KeyedUnarchiver& coder);

private:
    AppFileBox(Strings pathIDs, Strings pathNames);

    // The last id, the one the service knows this item by.
    std::string itemId() const;

    Strings pathIDs_;
    Strings pathNames_;
    bool isDir_ = false;
    std::int64_t fileSize_ = 0;
    std::optional<platform::Date> modDate_;
    RunningTransfers transfers_;
    // The item that took this one's name, from the last refused creation.
    std::string conflictingId_;
    // The etag Box gave when this object last read or wrote the file; a new
    // version goes up only while the file still has it.
    std::string etag_;
};

}  // namespace orvanta
