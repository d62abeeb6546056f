#pragma once

#include "ui/browser/DeviceFilesTableViewController.h"
#include "ui/browser/DeviceFilesViewController.h"
#include "ui/browser/FileAction.h"
#include "ui/browser/FileSelectDelegate.h"
#include "ui/browser/FileTableViewCell.h"

#include "storage/AppFile.h"
#include "storage/AppFileFactory.h"

#include "support/UiTestSupport.h"

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TableView;
}

namespace orvanta::test {

// A file or folder of a scripted storage place: its listing is set by the test,
// can fail, and can be held until the test releases it.
class ScriptedFile final : public AppFile, public std::enable_shared_from_this<ScriptedFile> {
public:
    ScriptedFile(std::string displayPath, bool isDir, std::shared_ptr<ScriptedFile> parent = nullptr);

    std::shared_ptr<ScriptedFile> addChild(const std::string& name, bool isDir = false);
    void releaseHeldListings();

    std::vector<AppFileRef> children;
    std::optional<platform::Error> listingError;
    bool holdListings = false;
    std::vector<EnumerateCompletion> held;
    int listings = 0;
    std::optional<int> docTypeOverride;  // from the extension when unset

    void enumerateDir(EnumerateCompletion completion) override;
    AppFileRef childWithName(const std::string& name) override;
    void updateFromLocalFile(const std::string&, TransferProgress) override { }
    void copyToLocalFile(const std::string&, TransferProgress) override { }
    void deleteFileOnCompletion(DeleteCompletion) override { }
    AppFileType type() const override { return AppFileTypeGoogleDrive; }
    std::string typeStr() const override { return "scripted"; }
    std::optional<platform::Url> url() const override { return std::nullopt; }
    std::optional<std::string> displayPath() const override { return displayPath_; }
    int docType() const override;
    bool isReadonly() const override { return false; }
    bool isTemporary() const override { return false; }
    bool exists() const override { return true; }
    bool isDir() const override { return isDir_; }
    std::int64_t fileSize() const override { return 0; }
    std::optional<platform::Date> modDate() const override { return std::nullopt; }
    AppFileRef parentDir() const override { return parent_.lock(); }
    AppFileFactory& factory() const override;
    bool isEqual(const AppFile& other) const override;
    std::size_t hash() const override;
    AppFileRef copy() const override;
    std::string description() const override { return displayPath_; }
    std::string className() const override { return "ScriptedFile"; }
    void encodeWithCoder(platform::KeyedArchiver&) const override { }

private:
    std::string displayPath_;
    bool isDir_;
    // Weak: the parent holds its children.
    std::weak_ptr<ScriptedFile> parent_;
};

// A cloud storage kind whose sign-in answers as the test says.
class ScriptedPlace final : public AppFileFactory {
public:
    explicit ScriptedPlace(std::string name);
    std::shared_ptr<AppFile> root() override { return top; }
    void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) override;
    void logOut() override { ++logOuts; }

    std::shared_ptr<ScriptedFile> top;
    std::optional<platform::Error> signInError;
    int signIns = 0;
    int logOuts = 0;
};

// Records what the table asks of its file actions and keeps their callbacks.
class RecordingFileAction final : public FileAction {
public:
    using FileAction::FileAction;
    void deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel) override;
    void copyFile(const AppFileRef& file, FileCompletion onCompletion) override;
    void renameFile(const AppFileRef& file, FileCompletion onCompletion) override;
    void shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender) override;

    std::vector<std::string> calls;
    DeleteCompletion deleted;
    FileCompletion copied;
    std::weak_ptr<ui::View> shareAnchor;
};

// The screen that embeds the browser, as the Explore panel and the save dialog do.
class BrowserClient final : public ui::ViewController, public FileSelectDelegate {
public:
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;
    void didFindFiles(bool found) override;
    void didSelectFile(const AppFileRef& file) override;
    void didChangeFolder(const AppFileRef& folder) override;

    bool disableFileActions = false;
    std::shared_ptr<DeviceFilesViewController> browser;
    std::vector<std::string> events;
};

// One browser in a window, embedded by a client, with scripted cloud places
// in the Google Drive and Box rows (Dropbox has no factory).
class BrowserFixture {
public:
    explicit BrowserFixture(bool disableFileActions = false, ui::Size windowSize = { 1024, 768 });
    ~BrowserFixture();

    DeviceFilesTableViewController& table() const { return *client->browser->tableViewController(); }
    ui::TableView& tableView() const;
    std::shared_ptr<FileTableViewCell> cell(int row) const;
    std::vector<std::string> rowNames() const;
    void tapRow(int row);
    // The shown row of that name; -1 when none.
    int rowNamed(const std::string& name) const;
    bool warningShown() const;
    std::string breadcrumb() const;

    ScriptedPlace drive { "Google Drive" };
    ScriptedPlace box { "Box" };
    std::shared_ptr<RecordingFileAction> actions;
    UiTestSupport ui;
    std::shared_ptr<BrowserClient> client;
};

}  // namespace orvanta::test
