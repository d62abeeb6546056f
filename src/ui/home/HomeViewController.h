#pragma once

#include "ui/home/HomeMenuControl.h"

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class LayoutConstraint;
class View;
}  // namespace ui

namespace orvanta {

class HomePanelSwitcher;
class ViewTransition;

// The root screen: a side menu beside the panel container. In compact width
// the menu is a drawer that slides in over the panels behind a grey-out; in
// regular width it stays where the layout puts it. It also opens the built-in
// guides straight into the document screen and is where the engine's screens
// unwind to.
class HomeViewController : public ui::ViewController, public HomeMenuControl {
public:
    static constexpr const char* EmbedSegue = "embed";
    static constexpr const char* ExploreSegue = "explore";
    static constexpr const char* RecentSegue = "recent";
    static constexpr const char* CreateSegue = "create";
    static constexpr const char* GettingStartedGuide = "Getting Started.pdf";
    static constexpr const char* UserGuide = "User Guide.pdf";
    static constexpr const char* SupportStoryboard = "Support";
    static constexpr const char* UnwindAction = "vexo_unwindAction:";

    HomeViewController();

    std::string className() const override { return "HomeViewController"; }

    void viewDidLoad() override;
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::Default; }

    // Actions; the sender is the tapped button.
    void myDocumentsButtonWasTapped(ui::Button& sender);
    void recentButtonWasTapped(ui::Button& sender);
    void createButtonWasTapped(ui::Button& sender);
    void gettingStartedButtonWasTapped(ui::Button& sender);
    void userGuideButtonWasTapped(ui::Button& sender);
    void supportButtonWasTapped(ui::Button& sender);
    void logoButtonWasTapped(ui::Button& sender);

    // Selects this panel button and unselects the other two.
    void updateSelection(ui::Button& button);
    // Opens a built-in resource of this name in the document screen.
    void openTemplateFile(const std::string& fileName);
    // The engine's screens return here; the unwind itself does the work.
    void vexo_unwindAction(ui::StoryboardSegue& segue);

    void menuIn() override;
    void menuOut() override;
    // Escape closes the drawer.
    bool accessibilityPerformEscape() override;

    std::shared_ptr<HomePanelSwitcher> container() const { return container_; }
    void setContainer(std::shared_ptr<HomePanelSwitcher> container) { container_ = std::move(container); }
    std::shared_ptr<ui::View> greyOut() const { return greyOut_; }
    void setGreyOut(std::shared_ptr<ui::View> greyOut) { greyOut_ = std::move(greyOut); }
    bool menuPresent() const { return menuPresent_; }
    void setMenuPresent(bool present) { menuPresent_ = present; }
    bool menuAnimating() const { return menuAnimating_; }
    void setMenuAnimating(bool animating) { menuAnimating_ = animating; }
    std::shared_ptr<ViewTransition> viewTransition() const { return viewTransition_; }
    void setViewTransition(std::shared_ptr<ViewTransition> transition) { viewTransition_ = std::move(transition); }

    // Outlets, connected by the storyboard's view builder; held weakly.
    std::weak_ptr<ui::Button> myDocumentsButton;
    std::weak_ptr<ui::Button> recentButton;
    std::weak_ptr<ui::Button> createButton;
    std::weak_ptr<ui::Button> supportButton;
    std::weak_ptr<ui::Button> logoButton;
    std::weak_ptr<ui::LayoutConstraint> supportButtonTopConstraint;
    std::weak_ptr<ui::LayoutConstraint> supportButtonEqualsHeightConstraint;
    std::weak_ptr<ui::LayoutConstraint> supportButtonConstantHeightConstraint;
    std::weak_ptr<ui::LayoutConstraint> menuPosition;
    std::weak_ptr<ui::LayoutConstraint> menuWidth;

private:
    bool isCompact() const;
    void removeGreyOut();
    // Lays the view out now, moves the menu, and animates the layout to it.
    void slideMenu(double position);

    std::shared_ptr<HomePanelSwitcher> container_;
    std::shared_ptr<ui::View> greyOut_;
    bool menuPresent_ = false;
    bool menuAnimating_ = false;
    std::shared_ptr<ViewTransition> viewTransition_;
};

}  // namespace orvanta
