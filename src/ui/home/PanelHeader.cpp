#include "ui/home/PanelHeader.h"

#include "platform/ui/Button.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr double MenuSide = 44;
constexpr double TabGap = 8;
constexpr double TabPadding = 18;

}  // namespace

void PanelHeader::setMenuButton(const std::shared_ptr<ui::Button>& button)
{
    menuButton_ = button;
    addSubview(button);
    setNeedsLayout();
}

void PanelHeader::addTab(const std::shared_ptr<ui::Button>& tab)
{
    tabs_.push_back(tab);
    addSubview(tab);
    setNeedsLayout();
}

void PanelHeader::layoutSubviews()
{
    ui::View::layoutSubviews();
    double x = Margin;
    double middle = bounds().height() / 2;
    if (auto menu = menuButton_.lock(); menu && !menu->isHidden()) {
        menu->setFrame({ Margin / 2, middle - MenuSide / 2, MenuSide, MenuSide });
        x = Margin / 2 + MenuSide + TabGap;
    }
    for (const auto& weak : tabs_) {
        auto tab = weak.lock();
        if (!tab)
            continue;
        // The title's width as the front-end would set it, roughly.
        auto title = tab->titleForState(ui::ControlState::Normal).value_or("");
        double width = std::max(TabHeight * 2, title.size() * tab->titleFont().size * 0.56 + 2 * TabPadding);
        tab->setFrame({ x, middle - TabHeight / 2, width, TabHeight });
        x += width + TabGap;
    }
}

void PanelHeader::place(ui::View& root, ui::View& displayArea, const std::shared_ptr<ui::Button>& menuButton,
    ui::SizeClass horizontal)
{
    bool compact = horizontal == ui::SizeClass::Compact;
    double inset = compact ? 0 : Margin;
    ui::Rect bounds = root.bounds();
    displayArea.setFrame({ inset, inset, std::max(0.0, bounds.width() - 2 * inset),
        std::max(0.0, bounds.height() - 2 * inset) });
    if (menuButton && menuButton->isHidden() == compact) {
        menuButton->setHidden(!compact);
        if (auto header = menuButton->superview())
            header->setNeedsLayout();
    }
}

}  // namespace orvanta
