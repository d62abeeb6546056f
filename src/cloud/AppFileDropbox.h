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

namespace services::dropbox {
class DropboxUserClient;
struct DropboxMetadata;
}

namespace orvanta {

// A file or folder in the user's Dropbox, identified by its names from the top
// of the account (the top itself has none). Nothing is cached: a listing makes
// new objects from the service's answer, transfers go straight between the
// service and the caller's local file.
//
// Each object remembers the revision its last successful transfer gave; an
// upload then replaces the item only while the service still holds that
// revision, and an object without one adds a new file and never overwrites.
class AppFileDropbox final : public AppFile, public std::enable_shared_from_this<AppFileDropbox> {
public:
    static constexpr const char* ClassName = "AppFileDropbox";
    using Client = std::shared_ptr<services::dropbox::DropboxUserClient>;

    explicit AppFileDropbox(std::vector<std::string> pathComponents);

    static std::shared_ptr<AppFileDropbox> root();
    static AppFileFactory& dropboxFactory();

    // Takes the linked account's current client; keeps the one held while no
    // account is linked.
    void ensureClient();
    const Client& client() const { return client_; }
    void setClient(Client client) { client_ = std::move(client); }
    const std::vector<std::string>& pathComponents() const { return pathComponents_; }
    void setPathComponents(std::vector<std::string> components) { pathComponents_ = std::move(components); }
    const std::optional<std::string>& rev() const { return rev_; }
    void setRev(std::optional<std::string> rev) { rev_ = std::move(rev); }
    const TransferProgress& updateFromLocalBlock() const { return updateFromLocalBlock_; }
    void setUpdateFromLocalBlock(TransferProgress block) { updateFromLocalBlock_ = std::move(block); }
    // "" at the top, otherwise "/" and the names joined by "/".
    std::string path() const;

    void enumerateDir(EnumerateCompletion completion) override;
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string& localPath, TransferProgress progress) override;
    void copyToLocalFile(const std::string& localPath, TransferProgress progress) override;
    void deleteFileOnCompletion(DeleteCompletion completion) override;
    void cancelTransfers() override { transfers_.cancelAll(); }
    // The next upload overwrites whatever Dropbox holds at the path.
    void overwriteOnNextCopyIn() override { overwriteNext_ = true; }
    bool canMoveTo(const AppFile& destination) const override;
    // files/move_v2. Dropbox takes no rename that changes only the case of a
    // name, so that one goes through a name of its own first.
    void moveToFile(const AppFileRef& destination, DeleteCompletion completion) override;

    AppFileType type() const override { return AppFileTypeDropbox; }
    std::string typeStr() const override { return "dropbox"; }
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
    AppFileFactory& factory() const override { return dropboxFactory(); }

    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override;
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Nothing when the archive has no list of names.
    static std::shared_ptr<AppFileDropbox> decode(platform::KeyedUnarchiver& coder);

private:
    // A transfer's final report (and the revision it gave, on success).
    void transfer(bool upload, const std::string& localPath, TransferProgress progress);
    // Takes what a move or transfer of this item learnt from the service.
    void take(const services::dropbox::DropboxMetadata& metadata);

    bool isDir_ = false;
    std::int64_t fileSize_ = 0;
    std::optional<platform::Date> modDate_;
    Client client_;
    std::vector<std::string> pathComponents_;
    std::optional<std::string> rev_;
    TransferProgress updateFromLocalBlock_;
    RunningTransfers transfers_;
    bool overwriteNext_ = false;
    // The content hash of what the last upload sent when its answer never
    // came: the revision it made, if it did, is this object's own.
    std::optional<std::string> lostUpload_;
};

}  // namespace orvanta
