#pragma once

#include "storage/AppFile.h"
#include "storage/AppFileFactory.h"

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace orvanta::test {

// A remote file for tests: its content lives in memory, it has no URL, and its
// transfers either finish on the next turn (with one in-progress report first)
// or wait until the test finishes them by hand.
class FakeAppFile final : public AppFile, public std::enable_shared_from_this<FakeAppFile> {
public:
    static constexpr const char* ClassName = "FakeAppFile";

    struct Transfer {
        std::string remotePath;
        std::string localPath;
        TransferProgress progress;
        bool upload = false;
        // The file keeps why a failed transfer failed, while it exists.
        std::weak_ptr<FakeAppFile> file;
    };

    // Shared by every fake: contents by display path, and transfers held back.
    struct Store {
        std::map<std::string, std::string> contents;
        bool holdTransfers = false;
        bool failTransfers = false;
        std::vector<Transfer> pending;
        int uploads = 0;
        int downloads = 0;
        // Why failed transfers and deletions fail, as the storage says it.
        std::optional<platform::Error> failure;
        // The files whose transfers were cancelled, by display path.
        std::vector<std::string> cancelled;
    };
    static Store& store();
    static void resetStore();
    // Finishes a held transfer, the oldest unless told which.
    static void finishPending(bool ok, std::size_t index = 0);
    static void registerArchiveClass();

    explicit FakeAppFile(std::string displayPath, AppFileType type = AppFileTypeDropbox);

    void enumerateDir(EnumerateCompletion completion) override;
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string& localPath, TransferProgress progress) override;
    void copyToLocalFile(const std::string& localPath, TransferProgress progress) override;
    void deleteFileOnCompletion(DeleteCompletion completion) override;
    // Held transfers of this file end at once, Failed, with a cancellation.
    void cancelTransfers() override;

    AppFileType type() const override { return type_; }
    std::string typeStr() const override;
    std::optional<platform::Url> url() const override { return std::nullopt; }
    std::optional<std::string> displayPath() const override { return displayPath_; }
    int docType() const override;
    bool isReadonly() const override { return false; }
    bool isTemporary() const override { return false; }
    bool exists() const override { return false; }
    bool isDir() const override { return isDir_; }
    std::int64_t fileSize() const override { return size_; }
    std::optional<platform::Date> modDate() const override { return modDate_; }
    AppFileRef parentDir() const override { return nullptr; }
    AppFileFactory& factory() const override;

    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override { return "<FakeAppFile: " + displayPath_ + ">"; }
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;

    bool isDir_ = false;
    std::int64_t size_ = 0;
    std::optional<platform::Date> modDate_;

private:
    static void finish(const Transfer& transfer, bool ok);
    void startTransfer(const std::string& localPath, TransferProgress progress, bool upload);

    std::string displayPath_;
    AppFileType type_;
};

}  // namespace orvanta::test
