#pragma once

#include "ui/home/Switchable.h"

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class View;
}  // namespace ui

namespace orvanta {

// Stands in for a home panel that is not part of the application yet: a titled,
// empty panel with the menu button the real panels have.
class HomePlaceholderPanel : public ui::ViewController, public Switchable {
public:
    static constexpr double PanelCornerRadius = 20;
    static constexpr double PanelBorderWidth = 2;

    explicit HomePlaceholderPanel(std::string panelTitle);

    std::string className() const override { return "HomePlaceholderPanel"; }

    void loadView() override;
    void viewWillLayoutSubviews() override;

    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }
    std::shared_ptr<HomeMenuControl> menuControl() const { return menuControl_.lock(); }
    void setMenuControl(const std::shared_ptr<HomeMenuControl>& menuControl) override { menuControl_ = menuControl; }

private:
    void applySizeClass();

    std::weak_ptr<HomePanelSwitcher> switcher_;
    std::weak_ptr<HomeMenuControl> menuControl_;
    std::weak_ptr<ui::View> displayArea_;
    std::weak_ptr<ui::Button> menuButton_;
};

}  // namespace orvanta
