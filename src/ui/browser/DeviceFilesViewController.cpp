/*
 * Passes the client's filter, sort order and breadcrumb taps to the table controller it captures
 * from the "embed" segue, and turns the table's delegate reports into its own label updates. Until
 * the segue, the getters return nullopt or 0 and the setters do nothing. Folder changes set the
 * breadcrumb text and, like file selections, are passed on to the client's delegate.
 */
#include "ui/browser/DeviceFilesViewController.h"

#include "ui/browser/DeviceFilesTableViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/StoryboardSegue.h"

namespace orvanta {

std::optional<std::string> DeviceFilesViewController::filter() const
{
    return tableViewController_ ? tableViewController_->filter() : std::nullopt;
}

void DeviceFilesViewController::setFilter(std::optional<std::string> filter)
{
    if (tableViewController_)
        tableViewController_->setFilter(std::move(filter));
}

int DeviceFilesViewController::sortOrder() const
{
    return tableViewController_ ? tableViewController_->sortOrder() : 0;
}

void DeviceFilesViewController::setSortOrder(int sortOrder)
{
    if (tableViewController_)
        tableViewController_->setSortOrder(sortOrder);
}

void DeviceFilesViewController::breadcrumbWasTapped()
{
    if (tableViewController_)
        tableViewController_->leaveSubfolder();
}

void DeviceFilesViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // Shown until the table reports its first folder change.
    if (auto breadcrumb = filePathBreadcrumb())
        breadcrumb->setText(platform::localized("Device Files"));
}

void DeviceFilesViewController::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    if (segue.identifier() != EmbedSegueIdentifier)
        return;
    // Assigned even when the cast fails, so a destination of another class leaves no table set.
    auto table = std::dynamic_pointer_cast<DeviceFilesTableViewController>(segue.destinationViewController());
    tableViewController_ = table;
    if (!table)
        return;
    // disableFileActions_ is copied here only; setting it after the segue does not reach the
    // table.
    table->setDelegate(selfAs<DeviceFilesViewController>());
    table->setDisableFileActions(disableFileActions_);
}

void DeviceFilesViewController::didFindFiles(bool found)
{
    // The warning is visible only while the table reports that it found nothing.
    if (auto warning = noDocumentsWarning())
        warning->setHidden(found);
}

void DeviceFilesViewController::didSelectFile(const AppFileRef& file)
{
    if (auto client = delegate())
        client->didSelectFile(file);
}

void DeviceFilesViewController::didChangeFolder(const AppFileRef& folder)
{
    if (auto breadcrumb = filePathBreadcrumb()) {
        // A null folder, or one without a display path, leaves the breadcrumb empty.
        auto path = folder ? folder->displayPath() : std::nullopt;
        breadcrumb->setText(path.value_or(""));
    }
    if (auto client = delegate())
        client->didChangeFolder(folder);
}

}  // namespace orvanta
