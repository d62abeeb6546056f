#pragma once

#include "ui/browser/ExplorerMode.h"

#include "storage/AppFile.h"
#include "storage/FileEntry.h"

#include "platform/base/Error.h"
#include "platform/base/RegularExpression.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TableView;
}

namespace orvanta {

class FileAction;
class FileSelectDelegate;
class FileSystemProvider;
class FileTableViewCell;

// The file browser's table: first the storage places, then the folders of the
// place the user opened. It filters and sorts the rows of the folder shown,
// signs in through the place's factory, lists, refreshes on a pull, remembers
// the top row of the folders the user walked through, shows browsing errors, and
// hands the rows' actions to its FileAction.
//
// Everything it hands out (listing and action callbacks, row callbacks) holds it
// weakly; only a sign-in in progress keeps it alive until it reports.
class DeviceFilesTableViewController final : public ui::ViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate {
public:
    using ListingCompletion = std::function<void(std::optional<platform::Error> error)>;
    using FileEntries = std::vector<std::shared_ptr<FileEntry>>;

    static constexpr double RegularRowHeight = 70;
    static constexpr double CompactRowHeight = 50;
    static constexpr double RefreshPullOffset = -20;

    std::string className() const override { return "DeviceFilesTableViewController"; }

    std::shared_ptr<ui::TableView> tableView() const;

    const std::optional<std::string>& filter() const { return filter_; }
    void setFilter(std::optional<std::string> filter);
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int sortOrder);
    int explorerMode() const { return explorerMode_; }
    void setExplorerMode(int mode);

    void leaveSubfolder();
    void updateDisplayedFiles();
    // Empties the rows and lists the current folder; with a completion, signs
    // in first and reports the sign-in's or the listing's error to it.
    void updateFilesWithAuthentication(ListingCompletion completion);
    void refresh();
    void displayError(const platform::Error& error);
    // Lists the current folder again, or opens the place when it has none.
    void listAgain(const std::shared_ptr<FileSystemProvider>& place);
    void respondToTraits();

    void deleteFile(const AppFileRef& file);
    void copyFile(const AppFileRef& file);
    void renameFile(const AppFileRef& file);
    void shareFile(const AppFileRef& file, const std::shared_ptr<FileTableViewCell>& from);
    void logOutProvider(long row);

    // The table's side of the rows' action strips.
    void closeActionOpenCell();
    // Escape closes an open strip.
    bool accessibilityPerformEscape() override;
    // Marks the row's strip open; a tap outside the row closes it.
    void openStrip(long row);
    void setupFileActionCell(FileTableViewCell& cell, long entryNumber);
    void setupProviderActionCell(FileTableViewCell& cell, long entryNumber);
    void setupNoActionFileCell(FileTableViewCell& cell);

    // Table data source and delegate.
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    bool disableFileActions() const { return disableFileActions_; }
    void setDisableFileActions(bool disable) { disableFileActions_ = disable; }
    std::shared_ptr<FileSelectDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<FileSelectDelegate>& delegate) { delegate_ = delegate; }
    const FileEntries& allFiles() const { return allFiles_; }
    void setAllFiles(FileEntries files) { allFiles_ = std::move(files); }
    const FileEntries& displayedFiles() const { return displayedFiles_; }
    void setDisplayedFiles(FileEntries files) { displayedFiles_ = std::move(files); }
    const AppFileRef& currentDir() const { return currentDir_; }
    void setCurrentDir(AppFileRef dir) { currentDir_ = std::move(dir); }
    long actionOpenItem() const { return actionOpenItem_; }
    void setActionOpenItem(long item) { actionOpenItem_ = item; }
    const std::shared_ptr<FileAction>& fileAction() const { return fileAction_; }
    void setFileAction(std::shared_ptr<FileAction> action) { fileAction_ = std::move(action); }
    const std::optional<platform::RegularExpression>& filterRegExp() const { return filterRegExp_; }
    void setFilterRegExp(std::optional<platform::RegularExpression> regExp) { filterRegExp_ = std::move(regExp); }
    const std::vector<std::shared_ptr<FileSystemProvider>>& fileSystemProviders() const { return fileSystemProviders_; }
    void setFileSystemProviders(std::vector<std::shared_ptr<FileSystemProvider>> providers)
    {
        fileSystemProviders_ = std::move(providers);
    }
    const std::shared_ptr<FileSystemProvider>& provider() const { return provider_; }
    void setProvider(std::shared_ptr<FileSystemProvider> provider) { provider_ = std::move(provider); }
    const std::map<std::string, ui::IndexPath>& folderOffset() const { return folderOffset_; }
    void setFolderOffset(std::map<std::string, ui::IndexPath> offsets) { folderOffset_ = std::move(offsets); }

    // The filter text as a pattern: the characters that mean something to a
    // regular expression match themselves, except "*", which matches any run.
    static std::string filterPattern(const std::string& text);

private:
    void listCurrentFolder(ListingCompletion completion);
    void completeListing(const AppFileRef& folder, const std::vector<AppFileRef>& children,
        const std::optional<platform::Error>& error, const ListingCompletion& completion);
    // Rows are made a slice at a time, one slice per turn of the main queue,
    // and each is shown as it is made, so a folder of any size never holds
    // the window; the completion runs after the last.
    void addListedRows(std::shared_ptr<const std::vector<AppFileRef>> children, std::size_t from,
        std::uint64_t listing, std::optional<platform::Error> error, ListingCompletion completion);
    void showDisplayedFiles(bool restoreTopRow);
    void endRefreshing();
    void openProvider(const std::shared_ptr<FileSystemProvider>& provider);
    void rememberTopRow();
    void relistAfterAction();
    std::weak_ptr<DeviceFilesTableViewController> weakSelf();

    std::optional<std::string> filter_;
    int sortOrder_ = 0;
    int explorerMode_ = ExplorerModeFolder;
    bool disableFileActions_ = false;
    std::weak_ptr<FileSelectDelegate> delegate_;
    FileEntries allFiles_;
    FileEntries displayedFiles_;
    // Counts listings, so that the slices of one replaced by another stop.
    std::uint64_t listing_ = 0;
    AppFileRef currentDir_;
    long actionOpenItem_ = -1;
    std::shared_ptr<FileAction> fileAction_;
    std::optional<platform::RegularExpression> filterRegExp_;
    std::vector<std::shared_ptr<FileSystemProvider>> fileSystemProviders_;
    std::shared_ptr<FileSystemProvider> provider_;
    std::map<std::string, ui::IndexPath> folderOffset_;
};

}  // namespace orvanta
