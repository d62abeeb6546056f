#pragma once

#include "ui/browser/FileSelectDelegate.h"

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Label;
class View;
}  // namespace ui

namespace orvanta {

class DeviceFilesTableViewController;

// The file browser as its clients embed it: a breadcrumb with the path of the
// folder shown (a tap goes up one level), a warning for a folder without rows,
// and the browser table, embedded through the segue "embed". It passes the
// client's filter and sort order to the table and relays the table's reports,
// keeping didFindFiles to itself.
class DeviceFilesViewController final : public ui::ViewController, public FileSelectDelegate {
public:
    static constexpr const char* EmbedSegueIdentifier = "embed";

    std::string className() const override { return "DeviceFilesViewController"; }

    // Read and write the table's; nothing before the table is embedded.
    std::optional<std::string> filter() const;
    void setFilter(std::optional<std::string> filter);
    int sortOrder() const;
    void setSortOrder(int sortOrder);

    // Given to the table when it is embedded, so set it before the view loads.
    bool disableFileActions() const { return disableFileActions_; }
    void setDisableFileActions(bool disable) { disableFileActions_ = disable; }
    std::shared_ptr<FileSelectDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<FileSelectDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ui::Label> filePathBreadcrumb() const { return filePathBreadcrumb_.lock(); }
    void setFilePathBreadcrumb(const std::shared_ptr<ui::Label>& label) { filePathBreadcrumb_ = label; }
    std::shared_ptr<ui::Label> noDocumentsWarning() const { return noDocumentsWarning_.lock(); }
    void setNoDocumentsWarning(const std::shared_ptr<ui::Label>& label) { noDocumentsWarning_ = label; }
    const std::shared_ptr<DeviceFilesTableViewController>& tableViewController() const { return tableViewController_; }
    void setTableViewController(std::shared_ptr<DeviceFilesTableViewController> controller)
    {
        tableViewController_ = std::move(controller);
    }
    // Where the layout puts the embedded table.
    std::shared_ptr<ui::View> tableContainer() const { return tableContainer_.lock(); }
    void setTableContainer(const std::shared_ptr<ui::View>& view) { tableContainer_ = view; }

    void breadcrumbWasTapped();

    void viewDidLoad() override;
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;

    void didFindFiles(bool found) override;
    void didSelectFile(const AppFileRef& file) override;
    void didChangeFolder(const AppFileRef& folder) override;

private:
    bool disableFileActions_ = false;
    std::weak_ptr<FileSelectDelegate> delegate_;
    std::weak_ptr<ui::Label> filePathBreadcrumb_;
    std::weak_ptr<ui::Label> noDocumentsWarning_;
    std::shared_ptr<DeviceFilesTableViewController> tableViewController_;
    std::weak_ptr<ui::View> tableContainer_;
};

}  // namespace orvanta
