/*
 * Shows a storage browser in one table, which has two modes: the places list, and the rows of the
 * folder opened inside one place. Opening a place or folder sets currentDir_ and calls
 * updateFilesWithAuthentication. That call empties the rows and may sign in first, then enumerates
 * the folder; completeListing and addListedRows turn the children into rows a timed slice at a
 * time. The listing_ counter is shared by these steps: each new listing bumps it, so slices left
 * from an older one stop. Row action strips are tracked by actionOpenItem_, which is -1 when no
 * strip is open.
 */
#include "ui/browser/DeviceFilesTableViewController.h"

#include "ui/browser/FileAction.h"
#include "ui/browser/FileSelectDelegate.h"
#include "ui/browser/FileTableViewCell.h"

#include "storage/AppFileFactory.h"
#include "storage/DocType.h"
#include "storage/FileSystemProvider.h"
#include "vexo/TULKDocTypeDetail.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace orvanta {

namespace {

constexpr const char* FolderIconName = "explorer-fldr";

// Lets go of rows a slice per turn of the main queue: a hundred thousand rows
// take longer to free than the window may wait.
void releaseInSlices(std::shared_ptr<DeviceFilesTableViewController::FileEntries> rows)
{
    // Each turn drops up to this many rows from the end: 10,000 rows become 5,904, then 1,808,
    // then none, over three turns of the main queue.
    constexpr std::size_t RowsPerTurn = 4096;
    rows->resize(rows->size() > RowsPerTurn ? rows->size() - RowsPerTurn : 0);
    // The task owns the shared vector, so the rows left stay alive until a later turn frees them,
    // whatever happens to the caller.
    if (!rows->empty())
        platform::MainQueue::main().async([rows = std::move(rows)]() mutable { releaseInSlices(std::move(rows)); });
}

// Empties the caller's vector at once through std::exchange, so the controller sees no rows right
// away while the old ones are freed in later turns.
void releaseInSlices(DeviceFilesTableViewController::FileEntries& rows)
{
    releaseInSlices(std::make_shared<DeviceFilesTableViewController::FileEntries>(std::exchange(rows, {})));
}

}  // namespace

// Callbacks capture this weak pointer, so a queued listing or tapped button never keeps a
// dismissed browser alive.
std::weak_ptr<DeviceFilesTableViewController> DeviceFilesTableViewController::weakSelf()
{
    return selfAs<DeviceFilesTableViewController>();
}

// Null before the view loads, or when the view is not a TableView, so every caller checks it.
std::shared_ptr<ui::TableView> DeviceFilesTableViewController::tableView() const
{
    return std::dynamic_pointer_cast<ui::TableView>(viewIfLoaded());
}

void DeviceFilesTableViewController::loadView()
{
    auto table = std::make_shared<ui::TableView>();
    table->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    table->setAccessibilityIdentifier("tableView");
    // File rows and place rows use separate identifiers, so cellForRowAtIndexPath dequeues the
    // kind of cell the current mode needs.
    table->registerCell(FileTableViewCell::FileCellIdentifier,
        [] { return FileTableViewCell::fromPrototype(FileTableViewCell::Prototype::File); });
    table->registerCell(FileTableViewCell::ProviderCellIdentifier,
        [] { return FileTableViewCell::fromPrototype(FileTableViewCell::Prototype::Provider); });
    setView(table);
}

// Runs in two passes, and the order matters: escaping first keeps the "." of each ".*" unescaped.
// For "a.b*", the first pass gives "a\.b*" and the second gives "a\.b.*". The pattern has no
// anchors.
std::string DeviceFilesTableViewController::filterPattern(const std::string& text)
{
    static const std::string metacharacters = "?+[(){}^$|./\\";
    std::string escaped;
    for (char c : text) {
        if (metacharacters.find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    std::string pattern;
    for (char c : escaped) {
        if (c == '*')
            pattern += ".*";
        else
            pattern += c;
    }
    return pattern;
}

void DeviceFilesTableViewController::setFilter(std::optional<std::string> filter)
{
    // An absent or empty filter clears the expression, so every listed row shows.
    filter_ = std::move(filter);
    if (!filter_ || filter_->empty())
        filterRegExp_.reset();
    else
        filterRegExp_ = platform::RegularExpression::make(filterPattern(*filter_));
    updateDisplayedFiles();
}

void DeviceFilesTableViewController::setSortOrder(int sortOrder)
{
    sortOrder_ = sortOrder;
    updateDisplayedFiles();
}

void DeviceFilesTableViewController::setExplorerMode(int mode)
{
    // An unchanged mode returns here, so a repeated call does not replace the refresh control. The
    // field starts as folder mode, so viewDidLoad's switch to places goes through.
    if (mode == explorerMode_)
        return;
    explorerMode_ = mode;
    auto table = tableView();
    if (mode == ExplorerModeFolder) {
        auto control = std::make_shared<ui::RefreshControl>();
        control->setAccessibilityIdentifier("refreshControl");
        // A pull on the table fires ValueChanged, which refreshes the folder.
        control->addTarget([weak = weakSelf()](ui::Control&) {
            if (auto self = weak.lock())
                self->refresh();
        }, ui::ControlEvents::ValueChanged);
        // Before the view loads there is no table, and the control made here is dropped.
        if (table)
            table->setRefreshControl(control);
    } else if (mode == ExplorerModeProviders) {
        if (table)
            table->setRefreshControl(nullptr);
    }
}

void DeviceFilesTableViewController::updateDisplayedFiles()
{
    // An open strip belongs to a row index, which a new order, filter or
    // listing gives to another file: it closes rather than move to it.
    closeActionOpenCell();
    // Rebuilt from allFiles_ each time, so a filter or order change never needs a new listing.
    displayedFiles_ = {};
    for (const auto& entry : allFiles_) {
        if (!filterRegExp_ || filterRegExp_->firstMatch(entry->name()))
            displayedFiles_.push_back(entry);
    }
    if (auto listener = delegate())
        listener->didFindFiles(explorerMode_ == ExplorerModeProviders || !displayedFiles_.empty());
    FileEntry::sortEntries(displayedFiles_, static_cast<FileSortOrder>(sortOrder_));
    showDisplayedFiles(true);
}

void DeviceFilesTableViewController::showDisplayedFiles(bool restoreTopRow)
{
    auto table = tableView();
    if (!table)
        return;
    table->reloadData();
    if (!currentDir_ || !restoreTopRow)
        return;
    auto path = currentDir_->displayPath();
    if (!path)
        return;
    // The scroll position is kept by the folder's display path. A folder without one never returns
    // to a remembered row.
    auto remembered = folderOffset_.find(*path);
    if (remembered == folderOffset_.end())
        return;
    const ui::IndexPath top = remembered->second;
    // A remembered row beyond the current count is ignored: row 40 is skipped when a filter leaves
    // 12 rows.
    if (top.row() < table->numberOfRowsInSection(top.section))
        table->scrollToRowAtIndexPath(top, ui::TableViewScrollPosition::Top, false);
}

void DeviceFilesTableViewController::updateFilesWithAuthentication(ListingCompletion completion)
{
    // Only a listing whose caller waits for it signs in first.
    const bool signInFirst = static_cast<bool>(completion);
    // Every listing that fails is told, whichever folder it was for: a
    // folder that could not be listed never passes for an empty one.
    if (!completion) {
        // This default completion holds the controller weakly and only reports errors.
        completion = [weak = weakSelf()](std::optional<platform::Error> error) {
            if (auto self = weak.lock(); self && error)
                self->displayError(*error);
        };
    }
    closeActionOpenCell();
    // Bumping the counter makes addListedRows drop any slices still queued from an earlier
    // listing.
    ++listing_;
    releaseInSlices(displayedFiles_);
    releaseInSlices(allFiles_);
    auto table = tableView();
    // The emptied rows are shown at once, so stale rows never sit under the spinner.
    if (table)
        table->reloadData();
    // The places list has no folder to enumerate, so it stops after clearing.
    if (!currentDir_)
        return;
    if (table) {
        // Scrolls to RefreshPullOffset, so the spinner is visible while the listing runs.
        table->setContentOffset({ 0, RefreshPullOffset }, true);
        if (auto control = table->refreshControl())
            control->beginRefreshing();
    }
    AppFileFactory* factory = provider_ ? provider_->factory() : nullptr;
    // Listings without a completion, and places without a factory, skip the sign-in.
    if (!signInFirst || !factory) {
        listCurrentFolder(std::move(completion));
        return;
    }
    // The sign-in deliberately keeps the table alive until it reports.
    factory->authenticateFromVc(self(),
        [self = selfAs<DeviceFilesTableViewController>(), completion](std::optional<platform::Error> error) {
            // A failed sign-in ends the spinner and reports to the caller without listing.
            if (error) {
                self->endRefreshing();
                completion(error);
                return;
            }
            // Lists whatever folder is current when the sign-in reports, not the one it started
            // for.
            self->listCurrentFolder(completion);
        });
}

void DeviceFilesTableViewController::listCurrentFolder(ListingCompletion completion)
{
    // The folder current now: after a sign-in the user may have moved on.
    auto folder = currentDir_;
    // The user may have gone back to the places list during a sign-in; only the spinner then needs
    // ending.
    if (!folder) {
        endRefreshing();
        return;
    }
    // The folder is captured, so completeListing can tell whether it is still the current one. If
    // the controller is gone, results and completion are dropped.
    folder->enumerateDir([weak = weakSelf(), folder, completion = std::move(completion)](
                             std::vector<AppFileRef> children, std::optional<platform::Error> error) {
        if (auto self = weak.lock())
            self->completeListing(folder, children, error, completion);
    });
}

void DeviceFilesTableViewController::completeListing(const AppFileRef& folder,
    const std::vector<AppFileRef>& children, const std::optional<platform::Error>& error,
    const ListingCompletion& completion)
{
    // The spinner ends for stale listings too, since a newer listing restarts it itself.
    endRefreshing();
    // The same object, not an equal one: a later listing of an equal folder
    // started by the user is the one that counts.
    if (folder.get() != currentDir_.get()) {
        // A stale listing still reports its error but leaves the rows alone.
        if (completion)
            completion(error);
        return;
    }
    closeActionOpenCell();
    // Rows shown since the listing began are dropped, so the new rows start from none.
    releaseInSlices(displayedFiles_);
    releaseInSlices(allFiles_);
    // The children are shared by every slice, starting at index 0, with a fresh listing number
    // that the queued slices check.
    addListedRows(std::make_shared<const std::vector<AppFileRef>>(children), 0, ++listing_, error, completion);
}

void DeviceFilesTableViewController::addListedRows(std::shared_ptr<const std::vector<AppFileRef>> children,
    std::size_t from, std::uint64_t listing, std::optional<platform::Error> error, ListingCompletion completion)
{
    // The clock is read only after every 256 children examined. If 256 children take 3 ms, the
    // reads show 3, 6, 9 and 12 ms, and the slice ends after 1,024 children.
    constexpr auto SliceTime = std::chrono::milliseconds(10);
    constexpr std::size_t RowsBetweenLooks = 256;
    auto started = std::chrono::steady_clock::now();
    FileEntries slice;
    std::size_t next = from;
    while (next < children->size()) {
        auto entry = FileEntry::entryWithFile((*children)[next++]);
        // Keeps folders, plus files whose type's value is at most MaxListedDocType. Dropped files
        // never reach allFiles_, so no later filter change can show them.
        if (entry->isDir() || static_cast<unsigned>(entry->type()) <= static_cast<unsigned>(MaxListedDocType))
            slice.push_back(std::move(entry));
        if ((next - from) % RowsBetweenLooks == 0 && std::chrono::steady_clock::now() - started >= SliceTime)
            break;
    }
    // allFiles_ keeps every kept entry in listing order, unfiltered, for updateDisplayedFiles to
    // rebuild from.
    allFiles_.insert(allFiles_.end(), slice.begin(), slice.end());

    // The slice's shown rows, in order, merged into those shown already: as
    // one sort of all the rows would place them, without sorting them again.
    FileEntries shown;
    for (auto& entry : slice) {
        if (!filterRegExp_ || filterRegExp_->firstMatch(entry->name()))
            shown.push_back(std::move(entry));
    }
    auto order = static_cast<FileSortOrder>(sortOrder_);
    // Only the new slice is sorted. std::merge then keeps the shown rows ordered, placing earlier
    // rows ahead of equal new ones.
    FileEntry::sortEntries(shown, order);
    auto compare = FileEntry::comparatorForSortOrder(order);
    FileEntries merged;
    merged.reserve(displayedFiles_.size() + shown.size());
    std::merge(std::make_move_iterator(displayedFiles_.begin()), std::make_move_iterator(displayedFiles_.end()),
        std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()), std::back_inserter(merged),
        [compare](const auto& a, const auto& b) { return ((*a).*compare)(*b) == platform::ComparisonResult::OrderedAscending; });
    // Moving the rows into merged shifts row indexes, so an open strip is closed before the new
    // rows replace them.
    closeActionOpenCell();
    displayedFiles_ = std::move(merged);

    bool last = next >= children->size();
    // A middle slice with no shown rows does not tell the delegate, so "no files" is never
    // reported before the listing ends.
    if (last || !displayedFiles_.empty()) {
        if (auto listener = delegate())
            listener->didFindFiles(explorerMode_ == ExplorerModeProviders || !displayedFiles_.empty());
    }
    // The remembered top row is only restored after the last slice, when all rows exist.
    showDisplayedFiles(last);
    if (!last) {
        platform::MainQueue::main().async([weak = weakSelf(), children = std::move(children), next, listing,
                                              error = std::move(error), completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            // Another listing or a gone controller stops the chain here, and this listing's
            // completion never runs.
            if (self && self->listing_ == listing)
                self->addListedRows(std::move(children), next, listing, std::move(error), std::move(completion));
        });
        return;
    }
    // Reports after the last slice, with the enumeration's error even if some children were
    // listed.
    if (completion)
        completion(error);
}

void DeviceFilesTableViewController::endRefreshing()
{
    auto table = tableView();
    if (!table)
        return;
    if (auto control = table->refreshControl())
        control->endRefreshing();
    // The spinner's room above the first row closes again, as the platform's does.
    if (table->contentOffset().y < table->minimumContentOffset().y)
        table->setContentOffset({ table->contentOffset().x, table->minimumContentOffset().y }, true);
}

void DeviceFilesTableViewController::refresh()
{
    // Passes a completion, so a pull signs in first.
    updateFilesWithAuthentication([weak = weakSelf()](std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self || !error)
            return;
        // A failed refresh clears the rows and reports no files before the alert.
        self->allFiles_ = {};
        self->updateDisplayedFiles();
        self->displayError(*error);
    });
}

void DeviceFilesTableViewController::displayError(const platform::Error& error)
{
    using services::auth::OAuthError;
    // A sign-in the user cancelled (in the browser, the service's page answers
    // a cancel as access_denied) is no failure: there is nothing to tell.
    if (OAuthError::is(error, OAuthError::Cancelled) || OAuthError::is(error, OAuthError::AccessDenied))
        return;
    // The service no longer takes the place's sign-in (a revoked grant): one
    // message, which offers to sign in again.
    if (OAuthError::is(error, OAuthError::InvalidGrant) && provider_) {
        // The title names the place, and Sign In lists the same folder again through listAgain.
        auto alert = ui::AlertController::make(
            platform::stringWithTexts(platform::localized("Signed out of %@"), { provider_->name() }),
            error.localizedDescription(), ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make(platform::localized("Sign In"), ui::AlertActionStyle::Default,
            [weak = weakSelf(), place = provider_](ui::AlertAction&) {
                if (auto self = weak.lock())
                    self->listAgain(place);
            }));
        alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
        presentViewController(alert, true);
        return;
    }
    auto alert = ui::AlertController::make(platform::localized("Error"), error.localizedDescription(),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default));
    // A place without its settings fails the same way until they are put in:
    // trying again could not pass.
    bool notConfigured = error.domain() == services::ServiceSettings::ErrorDomain
        && error.code() == services::ServiceSettings::NotConfigured;
    // Try Again needs a place to list again.
    if (provider_ && !notConfigured) {
        alert->addAction(ui::AlertAction::make(platform::localized("Try Again"), ui::AlertActionStyle::Default,
            [weak = weakSelf(), place = provider_](ui::AlertAction&) {
                if (auto self = weak.lock())
                    self->listAgain(place);
            }));
    }
    presentViewController(alert, true);
}

void DeviceFilesTableViewController::listAgain(const std::shared_ptr<FileSystemProvider>& place)
{
    // The folder that failed, or the place when its top could not be listed.
    if (currentDir_)
        refresh();
    else
        openProvider(place);
}

void DeviceFilesTableViewController::respondToTraits()
{
    auto table = tableView();
    if (!table)
        return;
    auto traits = traitCollection();
    // Either size class being compact is enough: 50-point rows, otherwise 70.
    bool compact = traits.horizontalSizeClass == ui::SizeClass::Compact
        || traits.verticalSizeClass == ui::SizeClass::Compact;
    table->setRowHeight(compact ? CompactRowHeight : RegularRowHeight);
}

void DeviceFilesTableViewController::leaveSubfolder()
{
    // Forgets the left folder's top row, so entering it later starts at the top.
    if (currentDir_) {
        if (auto path = currentDir_->displayPath())
            folderOffset_.erase(*path);
    }
    closeActionOpenCell();
    // A folder without a parent leads back to the places list.
    AppFileRef parent = currentDir_ ? currentDir_->parentDir() : nullptr;
    if (parent) {
        currentDir_ = parent;
        if (auto listener = delegate())
            listener->didChangeFolder(parent);
        // Lists the parent without signing in, since the place was entered already.
        updateFilesWithAuthentication(nullptr);
        return;
    }
    // Switching to places removes the refresh control. allFiles_ is left as it is, and the places
    // are shown by reloadData.
    setExplorerMode(ExplorerModeProviders);
    currentDir_ = nullptr;
    if (auto listener = delegate()) {
        listener->didChangeFolder(nullptr);
        listener->didFindFiles(true);
    }
    if (auto table = tableView())
        table->reloadData();
}

void DeviceFilesTableViewController::rememberTopRow()
{
    if (!currentDir_)
        return;
    auto path = currentDir_->displayPath();
    auto table = tableView();
    if (!path || !table)
        return;
    // Keeps the row under the top edge. Without one, the old entry is erased.
    if (auto top = table->indexPathForRowAtPoint(table->contentOffset()))
        folderOffset_[*path] = *top;
    else
        folderOffset_.erase(*path);
}

int DeviceFilesTableViewController::numberOfRowsInSection(ui::TableView&, int)
{
    if (explorerMode_ == ExplorerModeProviders)
        return static_cast<int>(fileSystemProviders_.size());
    return static_cast<int>(displayedFiles_.size());
}

std::shared_ptr<ui::TableViewCell> DeviceFilesTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    const long row = indexPath.row();
    if (explorerMode_ == ExplorerModeProviders) {
        auto cell = std::dynamic_pointer_cast<FileTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier(FileTableViewCell::ProviderCellIdentifier));
        // An unconfigured cell is returned for a row outside the list.
        if (!cell || row < 0 || row >= static_cast<long>(fileSystemProviders_.size()))
            return cell;
        const auto& place = fileSystemProviders_[static_cast<std::size_t>(row)];
        cell->setFileName(place->name());
        if (auto icon = cell->image())
            icon->setImage(ui::imageNamed(place->imageName()));
        cell->setActionOpen(false);
        // The first place gets no action strip. Every later place offers log out.
        if (row == 0)
            setupNoActionFileCell(*cell);
        else
            setupProviderActionCell(*cell, row);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<FileTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(FileTableViewCell::FileCellIdentifier));
    if (!cell || row < 0 || row >= static_cast<long>(displayedFiles_.size()))
        return cell;
    const auto& entry = displayedFiles_[static_cast<std::size_t>(row)];
    // Cells are reused, so each one takes its strip state from actionOpenItem_.
    cell->setActionOpen(row == actionOpenItem_);
    cell->setFileName(entry->name());
    if (auto icon = cell->image())
        icon->setImage(ui::imageNamed(entry->isDir() ? FolderIconName : vexo::TULKDocTypeDetail::docTypeIcon(entry->type())));
    setupFileActionCell(*cell, row);
    return cell;
}

void DeviceFilesTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // Keeps the controller alive while delegate callbacks run, since they may release it.
    auto keepAlive = self();
    // Saved before a folder is opened, so leaving it restores this position.
    rememberTopRow();
    tableView.deselectRowAtIndexPath(indexPath, false);
    closeActionOpenCell();
    const long row = indexPath.row();
    // Bounds-checked against the current mode's count, so a tap on a row from the other mode does
    // nothing.
    if (row < 0 || row >= numberOfRowsInSection(tableView, indexPath.section))
        return;
    if (explorerMode_ == ExplorerModeProviders) {
        openProvider(fileSystemProviders_[static_cast<std::size_t>(row)]);
        return;
    }
    auto entry = displayedFiles_[static_cast<std::size_t>(row)];
    if (entry->isDir()) {
        // Entering a subfolder lists without signing in.
        currentDir_ = entry->file();
        if (auto listener = delegate())
            listener->didChangeFolder(currentDir_);
        updateFilesWithAuthentication(nullptr);
        return;
    }
    if (auto listener = delegate())
        listener->didSelectFile(entry->file());
}

void DeviceFilesTableViewController::openProvider(const std::shared_ptr<FileSystemProvider>& place)
{
    provider_ = place;
    AppFileFactory* factory = place->factory();
    // A place without a factory is recorded but not opened, and the mode stays the same.
    if (!factory)
        return;
    setExplorerMode(ExplorerModeFolder);
    currentDir_ = factory->root();
    if (auto listener = delegate())
        listener->didChangeFolder(currentDir_);
    // Signs in first. On failure it backs out through leaveSubfolder, to the parent or, with none,
    // to the places list, then shows the error.
    updateFilesWithAuthentication([weak = weakSelf()](std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self || !error)
            return;
        self->leaveSubfolder();
        self->displayError(*error);
    });
}

void DeviceFilesTableViewController::relistAfterAction()
{
    closeActionOpenCell();
    // Relists without signing in, after any action has reported.
    updateFilesWithAuthentication(nullptr);
}

void DeviceFilesTableViewController::deleteFile(const AppFileRef& file)
{
    if (!fileAction_)
        return;
    // Relists whether or not the delete succeeded.
    fileAction_->deleteFile(file, [weak = weakSelf()](bool) {
        if (auto self = weak.lock())
            self->relistAfterAction();
    }, nullptr);
}

void DeviceFilesTableViewController::copyFile(const AppFileRef& file)
{
    if (!fileAction_)
        return;
    fileAction_->copyFile(file, [weak = weakSelf()](const AppFileRef&) {
        if (auto self = weak.lock())
            self->relistAfterAction();
    });
}

void DeviceFilesTableViewController::renameFile(const AppFileRef& file)
{
    if (!fileAction_)
        return;
    fileAction_->renameFile(file, [weak = weakSelf()](const AppFileRef&) {
        if (auto self = weak.lock())
            self->relistAfterAction();
    });
}

void DeviceFilesTableViewController::shareFile(const AppFileRef& file, const std::shared_ptr<FileTableViewCell>& from)
{
    if (fileAction_)
        fileAction_->shareFile(file, from);
}

void DeviceFilesTableViewController::logOutProvider(long row)
{
    // Rows outside the places list are ignored.
    if (row < 0 || row >= static_cast<long>(fileSystemProviders_.size()))
        return;
    auto place = fileSystemProviders_[static_cast<std::size_t>(row)];
    auto question = ui::AlertController::make(
        platform::stringWithTexts(platform::localized("Log out from %@"), { place->name() }),
        platform::localized("Confirm log out or cancel"), ui::AlertControllerStyle::Alert);
    // Only the destructive button logs out. The table itself is neither relisted nor reloaded.
    question->addAction(ui::AlertAction::make(platform::localized("Log out"), ui::AlertActionStyle::Destructive,
        [place](ui::AlertAction&) {
            if (auto* factory = place->factory())
                factory->logOut();
        }));
    question->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    presentViewController(question, true);
}

bool DeviceFilesTableViewController::accessibilityPerformEscape()
{
    // Returns false when no strip is open, so the escape passes on.
    if (actionOpenItem_ == -1)
        return false;
    closeActionOpenCell();
    return true;
}

void DeviceFilesTableViewController::openStrip(long row)
{
    // Recorded before the checks, so the row counts as open even when no cell or window is at
    // hand.
    actionOpenItem_ = row;
    auto table = tableView();
    auto window = table ? table->window() : nullptr;
    auto cell = table ? table->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)) : nullptr;
    if (!window || !cell)
        return;
    // Closes only if this row's strip is still the open one.
    window->setTapOutsideHandler(cell, [weak = weakSelf(), row] {
        if (auto self = weak.lock(); self && self->actionOpenItem_ == row)
            self->closeActionOpenCell();
    });
}

void DeviceFilesTableViewController::closeActionOpenCell()
{
    if (actionOpenItem_ == -1)
        return;
    const long open = actionOpenItem_;
    // Cleared before the cell closes, so any call back into this method during closeActions
    // returns at once.
    actionOpenItem_ = -1;
    auto table = tableView();
    if (!table)
        return;
    auto cell = std::dynamic_pointer_cast<FileTableViewCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(open), 0)));
    if (cell)
        cell->closeActions();
}

// Out-of-range rows get the no-action handlers, so a reused cell keeps no earlier row's closures.
void DeviceFilesTableViewController::setupFileActionCell(FileTableViewCell& cell, long entryNumber)
{
    std::shared_ptr<FileEntry> entry;
    if (entryNumber >= 0 && entryNumber < static_cast<long>(displayedFiles_.size()))
        entry = displayedFiles_[static_cast<std::size_t>(entryNumber)];
    if (!entry) {
        setupNoActionFileCell(cell);
        return;
    }
    auto weak = weakSelf();
    // The strip opens only when actions are allowed, no other strip is open (a second swipe just
    // closes that one), and the row is a file. entryNumber is the row at configure time.
    cell.setCanOpenAction([weak, entry, entryNumber] {
        auto self = weak.lock();
        if (!self || self->disableFileActions_)
            return false;
        if (self->actionOpenItem_ != -1) {
            self->closeActionOpenCell();
            return false;
        }
        if (entry->isDir())
            return false;
        self->openStrip(entryNumber);
        return true;
    });
    cell.setDidCloseAction([weak] {
        if (auto self = weak.lock())
            self->closeActionOpenCell();
    });
    // A weak anchor, so the handler stored in the cell does not own the cell.
    std::weak_ptr<FileTableViewCell> anchor = std::static_pointer_cast<FileTableViewCell>(cell.shared_from_this());
    cell.setOnAction([weak, entry, anchor](FileCellAction action) {
        auto self = weak.lock();
        if (!self)
            return;
        switch (action) {
        case FileCellActionDelete: self->deleteFile(entry->file()); break;
        case FileCellActionCopy: self->copyFile(entry->file()); break;
        case FileCellActionRename: self->renameFile(entry->file()); break;
        case FileCellActionShare: self->shareFile(entry->file(), anchor.lock()); break;
        default: break;
        }
    });
}

void DeviceFilesTableViewController::setupProviderActionCell(FileTableViewCell& cell, long entryNumber)
{
    auto weak = weakSelf();
    cell.setCanOpenAction([weak, entryNumber] {
        auto self = weak.lock();
        if (!self)
            return false;
        if (self->actionOpenItem_ != -1) {
            self->closeActionOpenCell();
            return false;
        }
        self->openStrip(entryNumber);
        return true;
    });
    cell.setDidCloseAction([weak] {
        if (auto self = weak.lock())
            self->closeActionOpenCell();
    });
    // Only the log-out action acts. The strip closes before the confirmation shows.
    cell.setOnAction([weak, entryNumber](FileCellAction action) {
        auto self = weak.lock();
        if (!self || action != FileCellActionLogOut)
            return;
        self->closeActionOpenCell();
        self->logOutProvider(entryNumber);
    });
}

void DeviceFilesTableViewController::setupNoActionFileCell(FileTableViewCell& cell)
{
    // Replaces all three handlers, so a reused cell drops any earlier row's closures.
    cell.setCanOpenAction([] { return false; });
    cell.setDidCloseAction([] { });
    cell.setOnAction([](FileCellAction) { });
}

void DeviceFilesTableViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (auto table = tableView()) {
        auto me = selfAs<DeviceFilesTableViewController>();
        // The table gets the shared controller itself as its data source and delegate.
        table->setDataSource(me);
        table->setDelegate(me);
    }
    fileAction_ = FileAction::fileActionFromViewController(self());
    // No strip is open at first, and remembered positions start empty.
    actionOpenItem_ = -1;
    fileSystemProviders_ = FileSystemProvider::providers();
    folderOffset_ = {};
    // The browser always starts on the places list.
    setExplorerMode(ExplorerModeProviders);
    respondToTraits();
}

void DeviceFilesTableViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    // Entering a window gives the view its size classes, which the platform
    // reports as a trait change.
    respondToTraits();
    // Lists again on every appearance without signing in. On the places list, this only clears
    // rows.
    updateFilesWithAuthentication(nullptr);
    if (auto listener = delegate()) {
        // Reports found after each appearance, whatever the listing later finds.
        listener->didChangeFolder(currentDir_);
        listener->didFindFiles(true);
    }
}

void DeviceFilesTableViewController::traitCollectionDidChange(const ui::TraitCollection& previous)
{
    ui::ViewController::traitCollectionDidChange(previous);
    respondToTraits();
}

}  // namespace orvanta
