#pragma once

#include "ui/browser/FileSelectDelegate.h"
#include "ui/home/Switchable.h"

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class GestureRecognizer;
class LayoutConstraint;
class TextField;
class View;
}  // namespace ui

namespace vexo {
class VEXODocSession;
}

namespace orvanta {

class DeviceFilesViewController;
class TwoImageButton;

// The documents panel of the home screen: the embedded file browser with a
// search field that filters it, a slide-out menu of four sort buttons whose
// choice is the browser's sort order and is kept in the user defaults, and
// the opening of a chosen file into the document preview, pushed over the
// panel.
class HomeExploreViewController final : public ui::ViewController,
                                        public FileSelectDelegate,
                                        public ui::TextFieldDelegate,
                                        public Switchable {
public:
    static constexpr const char* SortOrderKey = "VEXOSortOrderKey";
    static constexpr const char* EmbedSegue = "embed";
    static constexpr double SortOrderClosedPosition = 24;

    // Makes the preview of an opened document; null when there is none to show.
    using PreviewMaker
        = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<vexo::VEXODocSession>& session)>;
    // Every panel uses this maker; an empty one restores the default.
    static void setPreviewMaker(PreviewMaker maker);
    static std::shared_ptr<ui::ViewController> previewForSession(const std::shared_ptr<vexo::VEXODocSession>& session);

    std::string className() const override { return "HomeExploreViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;

    // Actions.
    void searchIconWasTapped(ui::Button& sender);
    void searchTermChanged(ui::TextField& sender);
    void toggleSortOrder();
    void sortOrderSwipedLeft(ui::GestureRecognizer& sender);
    void sortOrderSwipedRight(ui::GestureRecognizer& sender);
    void nameOrderWasTapped(ui::Button& sender);
    // The date button's action.
    void dataOrderWasTapped(ui::Button& sender);
    void typeOrderWasTapped(ui::Button& sender);
    void sizeOrderWasTapped(ui::Button& sender);
    void menuButtonWasTapped(ui::Button& sender);

    void openSortOrder();
    void closeSortOrder();
    // Escape closes an open sort menu.
    bool accessibilityPerformEscape() override;
    // Saves the browser's sort order and shows it on the sort buttons.
    void updateSortOrderMenu();

    // ui::TextFieldDelegate
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // FileSelectDelegate
    void didFindFiles(bool found) override;
    void didSelectFile(const AppFileRef& file) override;
    void didChangeFolder(const AppFileRef& folder) override;

    // Switchable
    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) override { menuControl_ = menuControl; }
    std::shared_ptr<HomeMenuControl> menuControl() const { return menuControl_.lock(); }

    // Outlets, all weak.
    std::shared_ptr<ui::Button> deviceFilesButton() const { return deviceFilesButton_.lock(); }
    void setDeviceFilesButton(const std::shared_ptr<ui::Button>& button) { deviceFilesButton_ = button; }
    std::shared_ptr<ui::View> filesView() const { return filesView_.lock(); }
    void setFilesView(const std::shared_ptr<ui::View>& view) { filesView_ = view; }
    std::shared_ptr<ui::TextField> searchField() const { return searchField_.lock(); }
    void setSearchField(const std::shared_ptr<ui::TextField>& field) { searchField_ = field; }
    std::shared_ptr<ui::View> sortOrderView() const { return sortOrderView_.lock(); }
    void setSortOrderView(const std::shared_ptr<ui::View>& view) { sortOrderView_ = view; }
    std::shared_ptr<ui::LayoutConstraint> sortOrderPosition() const { return sortOrderPosition_.lock(); }
    void setSortOrderPosition(const std::shared_ptr<ui::LayoutConstraint>& c) { sortOrderPosition_ = c; }
    std::shared_ptr<TwoImageButton> nameOrderButton() const { return nameOrderButton_.lock(); }
    void setNameOrderButton(const std::shared_ptr<TwoImageButton>& button) { nameOrderButton_ = button; }
    std::shared_ptr<TwoImageButton> dateOrderButton() const { return dateOrderButton_.lock(); }
    void setDateOrderButton(const std::shared_ptr<TwoImageButton>& button) { dateOrderButton_ = button; }
    std::shared_ptr<TwoImageButton> typeOrderButton() const { return typeOrderButton_.lock(); }
    void setTypeOrderButton(const std::shared_ptr<TwoImageButton>& button) { typeOrderButton_ = button; }
    std::shared_ptr<TwoImageButton> sizeOrderButton() const { return sizeOrderButton_.lock(); }
    void setSizeOrderButton(const std::shared_ptr<TwoImageButton>& button) { sizeOrderButton_ = button; }
    std::shared_ptr<DeviceFilesViewController> deviceFileViewController() const { return deviceFileViewController_.lock(); }
    void setDeviceFileViewController(const std::shared_ptr<DeviceFilesViewController>& browser)
    {
        deviceFileViewController_ = browser;
    }
    // Shown in compact width only, where the side menu is a drawer.
    std::shared_ptr<ui::Button> menuButton() const { return menuButton_.lock(); }
    void setMenuButton(const std::shared_ptr<ui::Button>& button) { menuButton_ = button; }

private:
    std::shared_ptr<TwoImageButton> sortButton(int field) const;
    void sortOrderWasTapped(int field);
    void slideSortOrder(double position);
    void applySizeClass();

    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::weak_ptr<HomeMenuControl> menuControl_;
    std::weak_ptr<ui::Button> deviceFilesButton_;
    std::weak_ptr<ui::View> filesView_;
    std::weak_ptr<ui::TextField> searchField_;
    std::weak_ptr<ui::View> sortOrderView_;
    std::weak_ptr<ui::LayoutConstraint> sortOrderPosition_;
    std::weak_ptr<TwoImageButton> nameOrderButton_;
    std::weak_ptr<TwoImageButton> dateOrderButton_;
    std::weak_ptr<TwoImageButton> typeOrderButton_;
    std::weak_ptr<TwoImageButton> sizeOrderButton_;
    std::weak_ptr<DeviceFilesViewController> deviceFileViewController_;
    std::weak_ptr<ui::Button> menuButton_;
};

}  // namespace orvanta
