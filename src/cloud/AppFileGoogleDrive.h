#pragma once

#include "cloud/RunningTransfers.h"
#include "storage/AppFile.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class KeyedUnarchiver;
}

namespace services::google {
class DriveService;
struct DriveFile;
struct DriveUploadParameters;
}

namespace orvanta {

class AppDelegate;

// A file or folder in the user's Google Drive, identified by the Drive ids
// from the top of the drive down to it (the top itself has none), with the
// names of the same items beside them. Nothing is cached: a listing makes new
// objects from the service's answer, transfers go straight between the
// service and the caller's local file.
//
// Google's own documents download as their Office Open XML export and upload
// back in that form. The document type comes from the MIME type, not the name.
// An item made by childWithName is a placeholder (its last id "INVALID_ID")
// until its first successful upload creates it. That upload asks Drive for
// the new file's id first and keeps it until the create is known to be done,
// so a save tried again after an answer that never came makes no second file.
class AppFileGoogleDrive final : public AppFile, public std::enable_shared_from_this<AppFileGoogleDrive> {
public:
    static constexpr const char* ClassName = "AppFileGoogleDrive";
    static constexpr const char* InvalidId = "INVALID_ID";
    static constexpr const char* FolderMimeType = "application/vnd.google-apps.folder";
    using StringMap = std::map<std::string, std::string>;
    using TypeMap = std::map<std::string, int>;

    AppFileGoogleDrive(std::vector<std::string> pathIDs, std::vector<std::string> pathNames);

    static std::shared_ptr<AppFileGoogleDrive> root();
    static AppFileFactory& googleDriveFactory();
    // The application's delegate, and the Drive service object it owns; empty
    // when the application has no delegate of ours.
    static std::shared_ptr<AppDelegate> app();
    static std::shared_ptr<services::google::DriveService> service();
    // Google's document types and the type each is exported to.
    static const StringMap& exportMap();
    // Lower-case file name extension to MIME type.
    static const StringMap& extMap();
    // MIME type to DocType.
    static const TypeMap& typeMap();

    const std::vector<std::string>& pathIDs() const { return pathIDs_; }
    void setPathIDs(std::vector<std::string> ids) { pathIDs_ = std::move(ids); }
    const std::vector<std::string>& pathNames() const { return pathNames_; }
    void setPathNames(std::vector<std::string> names) { pathNames_ = std::move(names); }
    const std::optional<std::string>& mimeType() const { return mimeType_; }
    // The id Drive gave for this placeholder's create, while that create is
    // not known to be done.
    const std::optional<std::string>& pendingId() const { return pendingId_; }
    void setMimeType(std::optional<std::string> type) { mimeType_ = std::move(type); }

    using FilterCompletion = std::function<void(std::optional<platform::Error> error)>;
    // Runs one listing with a Drive search query and appends an object per item
    // found to the array, which the caller keeps alive until the completion.
    void enumerateWithFilter(const std::string& filter, std::shared_ptr<std::vector<AppFileRef>> array,
        FilterCompletion completion);

    void enumerateDir(EnumerateCompletion completion) override;
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string& localPath, TransferProgress progress) override;
    void copyToLocalFile(const std::string& localPath, TransferProgress progress) override;
    void deleteFileOnCompletion(DeleteCompletion completion) override;
    void cancelTransfers() override { transfers_.cancelAll(); }
    void overwriteOnNextCopyIn() override;
    bool canMoveTo(const AppFile& destination) const override;
    // files.update of the name (and of the parents for another folder).
    void moveToFile(const AppFileRef& destination, DeleteCompletion completion) override;

    AppFileType type() const override { return AppFileTypeGoogleDrive; }
    std::string typeStr() const override { return "googledocs"; }
    std::optional<platform::Url> url() const override { return std::nullopt; }
    std::optional<std::string> displayPath() const override;
    // Drive names need not carry an extension (Google's own documents have
    // none): the one of the type the content comes as is added when the
    // name's own does not say that type.
    std::string workingCopyName() const override;
    int docType() const override;
    bool isReadonly() const override { return false; }
    bool isTemporary() const override { return false; }
    bool exists() const override { return false; }
    bool isDir() const override { return isDir_; }
    std::int64_t fileSize() const override { return fileSize_; }
    std::optional<platform::Date> modDate() const override { return modDate_; }
    AppFileRef parentDir() const override;
    AppFileFactory& factory() const override { return googleDriveFactory(); }

    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override;
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Nothing when the archive has no list of ids.
    static std::shared_ptr<AppFileGoogleDrive> decode(platform::KeyedUnarchiver& coder);

    // The fields a download and a save read first.
    static constexpr const char* ExpectedFields = "id,mimeType,size,modifiedTime,md5Checksum,headRevisionId";
    // What identifies the content Drive holds: see revision_.
    static std::optional<std::string> revisionOf(const services::google::DriveFile& file);
    const std::optional<std::string>& revision() const { return revision_; }

private:
    void fetchContent(const std::shared_ptr<services::google::DriveService>& service,
        const services::google::DriveFile& file, const std::string& localPath,
        const std::optional<std::string>& exportType, TransferProgress progress);
    void update(const std::shared_ptr<services::google::DriveService>& service,
        const services::google::DriveUploadParameters& media, TransferProgress progress);
    // The last of pathIDs; empty at the top.
    std::string fileId() const;
    void generateIdAndCreate(const std::shared_ptr<services::google::DriveService>& service, const std::string& parent,
        const services::google::DriveFile& metadata, const services::google::DriveUploadParameters& media,
        TransferProgress progress);
    void create(const std::string& id, const services::google::DriveFile& metadata,
        const services::google::DriveUploadParameters& media, TransferProgress progress);
    // Upload progress in bytes as the caller's percentages of the local file.
    static std::function<void(std::int64_t, std::int64_t)> uploadReport(const std::string& localPath, TransferProgress progress);

    bool isDir_ = false;
    std::int64_t fileSize_ = 0;
    std::optional<platform::Date> modDate_;
    std::vector<std::string> pathIDs_;
    std::vector<std::string> pathNames_;
    std::optional<std::string> mimeType_;
    std::optional<std::string> pendingId_;
    // What Drive held when this object last read or wrote the content (its
    // head revision, or else its MD5): an update goes ahead only while Drive
    // still holds it.
    std::optional<std::string> revision_;
    // The user chose to replace what Drive holds: the next update goes ahead.
    bool overwriteNext_ = false;
    RunningTransfers transfers_;
};

}  // namespace orvanta
