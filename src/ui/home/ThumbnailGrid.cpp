#include "ui/home/ThumbnailGrid.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

double ThumbnailGrid::ThumbnailGridTargetSide(ui::SizeClass horizontal)
{
    return horizontal == ui::SizeClass::Compact ? CompactTargetSide : RegularTargetSide;
}

std::optional<double> ThumbnailGrid::cellSide(double width, ui::SizeClass horizontal)
{
    if (!std::isfinite(width))
        return std::nullopt;
    double columns = std::max(1.0, std::floor(width / ThumbnailGridTargetSide(horizontal)));
    double side = std::floor(width / columns);
    if (side < 1)
        return std::nullopt;
    return side;
}

void ThumbnailGrid::sizeGrid(ui::CollectionView& grid, ui::CollectionViewFlowLayout& layout, ui::SizeClass horizontal)
{
    grid.setNeedsLayout();
    grid.layoutIfNeeded();
    auto side = cellSide(grid.frame().width(), horizontal);
    if (!side || layout.itemSize() == ui::Size { *side, *side })
        return;
    layout.setItemSize({ *side, *side });
    // The cells take their new size in this same layout pass.
    grid.setNeedsLayout();
}

void ThumbnailGrid::applyPanelFrame(ui::View& displayArea, ui::SizeClass horizontal)
{
    bool compact = horizontal == ui::SizeClass::Compact;
    displayArea.layer().setCornerRadius(compact ? 0 : HomePanelCornerRadius);
    displayArea.layer().setBorderWidth(compact ? 0 : HomePanelBorderWidth);
}

}  // namespace orvanta
