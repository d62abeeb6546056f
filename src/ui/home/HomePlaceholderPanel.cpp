#include "ui/home/HomePlaceholderPanel.h"

#include "ui/home/HomeMenuControl.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace orvanta {

namespace {

constexpr double Margin = 16;
constexpr double HeaderHeight = 44;

}  // namespace

HomePlaceholderPanel::HomePlaceholderPanel(std::string panelTitle)
{
    setTitle(std::move(panelTitle));
}

void HomePlaceholderPanel::loadView()
{
    const ui::Rect bounds { 0, 0, 768, 768 };
    auto root = std::make_shared<ui::View>(bounds);
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);

    auto area = std::make_shared<ui::View>(bounds);
    area->setAccessibilityIdentifier("displayArea");
    area->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    area->setClipsToBounds(true);
    area->layer().setBorderColor(ui::Color::white(0.85));
    root->addSubview(area);

    auto menu = std::make_shared<ui::Button>();
    menu->setAccessibilityIdentifier("menuButton");
    menu->setAccessibilityLabel(platform::localized("Menu"));
    menu->setImage(ui::imageNamed("menu"));
    menu->setFrame({ Margin / 2, Margin / 2, HeaderHeight, HeaderHeight });
    menu->addTarget(
        [weak = std::weak_ptr<ui::ViewController>(self())](ui::Control&) {
            auto panel = std::static_pointer_cast<HomePlaceholderPanel>(weak.lock());
            if (auto control = panel ? panel->menuControl() : nullptr)
                control->menuIn();
        },
        ui::ControlEvents::TouchUpInside);
    area->addSubview(menu);

    auto heading = std::make_shared<ui::Label>();
    heading->setAccessibilityIdentifier("titleLabel");
    heading->setText(title());
    heading->setFont(ui::Font::systemFont(28, ui::FontWeight::Bold));
    heading->setTextColor(ui::Color::rgba(0.13, 0.22, 0.42));
    heading->setFrame({ Margin, Margin / 2 + HeaderHeight, bounds.width() - 2 * Margin, 44 });
    heading->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    area->addSubview(heading);

    displayArea_ = area;
    menuButton_ = menu;
    setView(root);
}

void HomePlaceholderPanel::viewWillLayoutSubviews()
{
    applySizeClass();
}

// Compact width: the panel fills its place and opens the menu from its own
// button. Otherwise: a framed box beside the menu, which is always shown.
void HomePlaceholderPanel::applySizeClass()
{
    auto root = viewIfLoaded();
    auto area = displayArea_.lock();
    if (!root || !area)
        return;
    bool compact = root->traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
    double inset = compact ? 0 : Margin;
    ui::Rect bounds = root->bounds();
    area->setFrame({ inset, inset, bounds.width() - 2 * inset, bounds.height() - 2 * inset });
    area->layer().setCornerRadius(compact ? 0 : PanelCornerRadius);
    area->layer().setBorderWidth(compact ? 0 : PanelBorderWidth);
    if (auto menu = menuButton_.lock())
        menu->setHidden(!compact);
}

}  // namespace orvanta
