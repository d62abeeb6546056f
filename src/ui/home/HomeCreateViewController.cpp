#include "ui/home/HomeCreateViewController.h"

#include "engine/AppDocumentViewController.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"
#include "ui/document/SaveViewController.h"
#include "ui/home/HomeMenuControl.h"
#include "ui/home/PanelHeader.h"
#include "ui/home/ThumbnailGrid.h"
#include "ui/widgets/ThumbnailCell.h"
#include "ui/widgets/ViewTransition.h"

#include "platform/base/Bundle.h"
#include "platform/base/Image.h"
#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/View.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

namespace orvanta {

namespace {

std::shared_ptr<platform::Image> bundleImage(const std::string& fileName)
{
    auto path = platform::Bundle::mainBundle().pathForResource(
        platform::Path::deletingPathExtension(fileName), platform::Path::pathExtension(fileName));
    return path ? platform::Image::fromPngFile(*path) : nullptr;
}

}  // namespace

void HomeCreateViewController::menuButtonWasTapped(ui::Button&)
{
    if (auto control = menuControl())
        control->menuIn();
}

void HomeCreateViewController::createNewButtonWasTapped(ui::Button*)
{
    showTable(BlankTemplates.data(), BlankTemplates.size(), createNewButton.lock().get());
}

void HomeCreateViewController::templatesButtonWasTapped(ui::Button*)
{
    showTable(DocumentTemplates.data(), DocumentTemplates.size(), templatesButton.lock().get());
}

void HomeCreateViewController::showTable(const DivaroZorurizi_Template* table, std::int64_t rows, ui::Button* selected)
{
    for (const auto& outlet : { createNewButton, templatesButton }) {
        if (auto button = outlet.lock())
            button->setSelected(button.get() == selected);
    }
    ndocuments_ = rows;
    documents_ = table;
    if (auto grid = collectionView.lock())
        grid->reloadData();
}

void HomeCreateViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    createNewButtonWasTapped(nullptr);
}

ui::SizeClass HomeCreateViewController::horizontalSizeClass() const
{
    auto root = viewIfLoaded();
    return root ? root->traitCollection().horizontalSizeClass : ui::SizeClass::Unspecified;
}

void HomeCreateViewController::viewWillLayoutSubviews()
{
    // A panel that has just come into the window has had no trait change
    // yet, so its frame is styled for the width it finds here as well.
    if (auto area = displayArea.lock()) {
        PanelHeader::place(*viewIfLoaded(), *area, menuButton.lock(), horizontalSizeClass());
        ThumbnailGrid::applyPanelFrame(*area, horizontalSizeClass());
    }
}

void HomeCreateViewController::viewDidLayoutSubviews()
{
    auto grid = collectionView.lock();
    auto gridLayout = layout.lock();
    if (grid && gridLayout)
        ThumbnailGrid::sizeGrid(*grid, *gridLayout, horizontalSizeClass());
}

void HomeCreateViewController::traitCollectionDidChange(const ui::TraitCollection& previous)
{
    ui::ViewController::traitCollectionDidChange(previous);
    if (auto area = displayArea.lock())
        ThumbnailGrid::applyPanelFrame(*area, horizontalSizeClass());
}

int HomeCreateViewController::numberOfSectionsInCollectionView(ui::CollectionView&)
{
    return 1;
}

int HomeCreateViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(ndocuments_);
}

std::shared_ptr<ui::CollectionViewCell> HomeCreateViewController::cellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<ThumbnailCell>(
        grid.dequeueReusableCellWithReuseIdentifier(ThumbnailCell::ReuseIdentifier, indexPath));
    if (!documents_ || indexPath.item < 0 || indexPath.item >= ndocuments_)
        return cell;
    const auto& row = documents_[indexPath.item];
    cell->setThumbImage(bundleImage(row.thumbnail));
    cell->setDocType(vexo::VEXODoc::docTypeFromFileExtension(row.fileName));
    cell->setFileName(row.displayName);
    return cell;
}

void HomeCreateViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (!documents_ || indexPath.item < 0 || indexPath.item >= ndocuments_)
        return;
    auto file = AppFileLocal::templateFilePath(documents_[indexPath.item].fileName);
    // One record per built-in file: every tap on it finds the same one.
    auto record = FileDatabase::sharedFileDatabase()->stateForPath(file);
    if (!record)
        return;
    // The callback keeps the record and the panel until the working copy is
    // ready, so the document opens even if nothing else holds them meanwhile.
    record->prepareInternalFileWithProgress(
        [record, self = selfAs<HomeCreateViewController>()](double, TransferState state) {
            if (state != TransferStateSucceeded)
                return;
            auto session = record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
            if (!session)
                return;
            auto screen = AppDocumentViewController::viewControllerForSession(session, 0);
            if (!screen)
                return;
            SaveViewController::setOrvantaHandlers(screen, DocumentSettingsFactory::defaultDocumentSettings());
            self->viewTransition_ = ViewTransition::viewTransition();
            screen->setTransitioningDelegate(self->viewTransition_);
            self->presentViewController(screen, true);
        });
}

}  // namespace orvanta
