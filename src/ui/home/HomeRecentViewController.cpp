#include "ui/home/HomeRecentViewController.h"

#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFile.h"
#include "storage/AppFileFactory.h"
#include "ui/document/PreviewViewController.h"
#include "ui/home/HomeMenuControl.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/PanelHeader.h"
#include "ui/home/ThumbnailGrid.h"
#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"

namespace orvanta {

std::vector<std::shared_ptr<AppFileState>> HomeRecentViewController::recentFiles() const
{
    return FileDatabase::sharedFileDatabase()->recentFiles();
}

void HomeRecentViewController::menuButtonWasTapped(ui::Button&)
{
    if (auto control = menuControl())
        control->menuIn();
}

void HomeRecentViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (auto button = recentDocsButton.lock())
        button->setSelected(true);
}

void HomeRecentViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    if (auto grid = collectionView.lock())
        grid->reloadData();
    if (auto warning = noFilesWarning.lock())
        warning->setHidden(!recentFiles().empty());
}

ui::SizeClass HomeRecentViewController::horizontalSizeClass() const
{
    auto root = viewIfLoaded();
    return root ? root->traitCollection().horizontalSizeClass : ui::SizeClass::Unspecified;
}

void HomeRecentViewController::viewWillLayoutSubviews()
{
    // A panel that has just come into the window has had no trait change
    // yet, so its frame is styled for the width it finds here as well.
    if (auto area = displayArea.lock()) {
        PanelHeader::place(*viewIfLoaded(), *area, menuButton.lock(), horizontalSizeClass());
        ThumbnailGrid::applyPanelFrame(*area, horizontalSizeClass());
    }
}

void HomeRecentViewController::viewDidLayoutSubviews()
{
    auto grid = collectionView.lock();
    auto gridLayout = layout.lock();
    if (grid && gridLayout)
        ThumbnailGrid::sizeGrid(*grid, *gridLayout, horizontalSizeClass());
}

void HomeRecentViewController::traitCollectionDidChange(const ui::TraitCollection& previous)
{
    ui::ViewController::traitCollectionDidChange(previous);
    if (auto area = displayArea.lock())
        ThumbnailGrid::applyPanelFrame(*area, horizontalSizeClass());
}

int HomeRecentViewController::numberOfSectionsInCollectionView(ui::CollectionView&)
{
    return 1;
}

int HomeRecentViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(recentFiles().size());
}

std::shared_ptr<ui::CollectionViewCell> HomeRecentViewController::cellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath)
{
    auto files = recentFiles();
    auto cell = std::static_pointer_cast<ThumbnailCell>(
        grid.dequeueReusableCellWithReuseIdentifier(ThumbnailCell::ReuseIdentifier, indexPath));
    if (indexPath.item < 0 || indexPath.item >= int(files.size()))
        return cell;
    const auto& record = files[indexPath.item];
    auto name = platform::Path::lastPathComponent(record->displayPath());
    cell->setThumbImage(record->thumbnail());
    cell->setDocType(vexo::VEXODoc::docTypeFromFileExtension(name));
    cell->setFileName(name);
    return cell;
}

void HomeRecentViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    auto files = recentFiles();
    if (indexPath.item < 0 || indexPath.item >= int(files.size()))
        return;
    // Fetching the record again marks it used now, which moves it to the front.
    auto record = FileDatabase::sharedFileDatabase()->stateForPath(files[indexPath.item]->relativeUserPath());
    if (!record)
        return;
    std::weak_ptr<HomeRecentViewController> weak = selfAs<HomeRecentViewController>();
    // The sign-in's outcome is not examined: a working copy still on this
    // computer opens even when the sign-in failed or was cancelled, and
    // otherwise the record reports its failed download itself. The record
    // stays alive until the sign-in answers; the panel may go meanwhile.
    record->relativeUserPath()->factory().authenticateFromVc(self(),
        [record, weak](std::optional<platform::Error>) {
            record->createSessionOnComplete(DocumentSettingsFactory::defaultDocumentSettings(),
                [weak](std::shared_ptr<vexo::VEXODocSession> session) {
                    auto self = weak.lock();
                    if (!session || !self)
                        return;
                    auto switcher = self->switcher();
                    if (!switcher || !switcher->showsPanel(*self))
                        return;
                    if (auto preview = self->previewForSession(session))
                        switcher->requestChild(preview);
                });
        });
}

std::shared_ptr<ui::ViewController> HomeRecentViewController::previewForSession(
    const std::shared_ptr<vexo::VEXODocSession>& session)
{
    return PreviewViewController::viewControllerForSession(session);
}

}  // namespace orvanta
