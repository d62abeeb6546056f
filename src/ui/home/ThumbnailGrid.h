#pragma once

#include "platform/ui/TraitCollection.h"

#include <optional>

namespace ui {
class CollectionView;
class CollectionViewFlowLayout;
class View;
}  // namespace ui

namespace orvanta {

// The sizing rule of the document panels' thumbnail grids and the look of
// their panel frames, both following the horizontal size class.
class ThumbnailGrid {
public:
    static constexpr double CompactTargetSide = 107;
    static constexpr double RegularTargetSide = 214;
    static constexpr double HomePanelCornerRadius = 20;
    static constexpr double HomePanelBorderWidth = 2;

    // The smallest side a cell should have: compact width gives small cells,
    // any other (regular or unspecified) large ones.
    static double ThumbnailGridTargetSide(ui::SizeClass horizontal);

    // The side of the square cells in a grid of this width: as many columns
    // of at least the target side as fit (at least one), widened equally to
    // whole points. Nothing when the width gives no usable side.
    static std::optional<double> cellSide(double width, ui::SizeClass horizontal);

    // Lays the grid out, then gives its layout square cells that fill its
    // width; a grid without a usable width keeps the item size it has.
    static void sizeGrid(ui::CollectionView& grid, ui::CollectionViewFlowLayout& layout, ui::SizeClass horizontal);

    // Rounded and bordered, except in compact width where the panel fills
    // the screen.
    static void applyPanelFrame(ui::View& displayArea, ui::SizeClass horizontal);
};

}  // namespace orvanta
