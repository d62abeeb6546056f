#pragma once

#include "ui/home/Switchable.h"

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
class View;
}  // namespace ui

namespace vexo {
class VEXODocSession;
}

namespace orvanta {

class AppFileState;

// The Recent panel: a grid of every file record, the one used last first. It
// keeps no list of its own; every question of the grid asks the database
// afresh. A tap signs in to the record's storage place, opens a session on
// the record and pushes the document preview over the panel.
class HomeRecentViewController : public ui::ViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public Switchable {
public:
    std::string className() const override { return "HomeRecentViewController"; }

    // All records, the most recently accessed first.
    std::vector<std::shared_ptr<AppFileState>> recentFiles() const;

    void menuButtonWasTapped(ui::Button& sender);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }
    std::shared_ptr<HomeMenuControl> menuControl() const { return menuControl_.lock(); }
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) override { menuControl_ = menuControl; }

    // Outlets, connected by the storyboard's view builder; held weakly.
    std::weak_ptr<ui::Label> noFilesWarning;
    std::weak_ptr<ui::Button> recentDocsButton;
    std::weak_ptr<ui::View> displayArea;
    std::weak_ptr<ui::CollectionView> collectionView;
    std::weak_ptr<ui::CollectionViewFlowLayout> layout;
    std::weak_ptr<ui::Button> menuButton;

protected:
    // The screen pushed over the panel for an opened session. Nothing until
    // the document preview is part of the application, so a tap then ends
    // once the session has started.
    virtual std::shared_ptr<ui::ViewController> previewForSession(const std::shared_ptr<vexo::VEXODocSession>& session);

private:
    ui::SizeClass horizontalSizeClass() const;

    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::weak_ptr<HomeMenuControl> menuControl_;
};

}  // namespace orvanta
