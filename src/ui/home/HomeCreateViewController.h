#pragma once

#include "ui/home/DivaroZorurizi_Template.h"
#include "ui/home/Switchable.h"

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class View;
}  // namespace ui

namespace orvanta {

class ViewTransition;

// The Create panel: a grid of the six blank documents or the twelve templates
// that ship with the application, chosen with two buttons. A tap opens the
// chosen built-in file in the document screen, sliding in; the built-in file
// itself stays untouched, as the engine works on the record's working copy.
class HomeCreateViewController : public ui::ViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public Switchable {
public:
    std::string className() const override { return "HomeCreateViewController"; }

    void menuButtonWasTapped(ui::Button& sender);
    // Show the blank documents or the templates; the sender may be absent.
    void createNewButtonWasTapped(ui::Button* sender);
    void templatesButtonWasTapped(ui::Button* sender);

    void viewDidLoad() override;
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
    std::shared_ptr<ViewTransition> viewTransition() const { return viewTransition_; }
    void setViewTransition(std::shared_ptr<ViewTransition> transition) { viewTransition_ = std::move(transition); }

    // The table now shown and its length.
    std::int64_t ndocuments() const { return ndocuments_; }
    const DivaroZorurizi_Template* documents() const { return documents_; }

    // Outlets, connected by the storyboard's view builder; held weakly.
    std::weak_ptr<ui::Button> createNewButton;
    std::weak_ptr<ui::Button> templatesButton;
    std::weak_ptr<ui::View> displayArea;
    std::weak_ptr<ui::CollectionView> collectionView;
    std::weak_ptr<ui::CollectionViewFlowLayout> layout;
    std::weak_ptr<ui::Button> menuButton;

private:
    ui::SizeClass horizontalSizeClass() const;
    void showTable(const DivaroZorurizi_Template* table, std::int64_t rows, ui::Button* selected);

    std::int64_t ndocuments_ = 0;
    const DivaroZorurizi_Template* documents_ = nullptr;
    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::weak_ptr<HomeMenuControl> menuControl_;
    // The presented screen holds its transitioning delegate weakly, so the
    // panel keeps the latest one alive.
    std::shared_ptr<ViewTransition> viewTransition_;
};

}  // namespace orvanta
