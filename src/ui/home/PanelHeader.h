#pragma once

#include "platform/ui/TraitCollection.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
}

namespace orvanta {

// The top bar of a document panel: the menu button, shown only where the side
// menu is a drawer, then the panel's tab buttons in a row.
class PanelHeader : public ui::View {
public:
    static constexpr double Height = 64;
    static constexpr double Margin = 16;
    static constexpr double TabHeight = 36;

    std::string className() const override { return "PanelHeader"; }

    void setMenuButton(const std::shared_ptr<ui::Button>& button);
    void addTab(const std::shared_ptr<ui::Button>& tab);
    void layoutSubviews() override;

    // Puts the panel's framed area into its root view: inset beside the side
    // menu, or filling the screen in compact width, where the menu button
    // shows instead.
    static void place(ui::View& root, ui::View& displayArea, const std::shared_ptr<ui::Button>& menuButton,
        ui::SizeClass horizontal);

private:
    std::weak_ptr<ui::Button> menuButton_;
    std::vector<std::weak_ptr<ui::Button>> tabs_;
};

}  // namespace orvanta
