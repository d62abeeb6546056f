#include "ui/home/ThumbnailGrid.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvanta;

TEST(ThumbnailGridTest, CellsAreSquaresOfAtLeastTheTargetSideThatFillTheWidth)
{
    struct Case {
        double width;
        ui::SizeClass sizeClass;
        double side;
    };
    for (auto c : {
             Case { 768, ui::SizeClass::Regular, 256 },
             Case { 1024, ui::SizeClass::Regular, 256 },
             Case { 700, ui::SizeClass::Unspecified, 233 },
             Case { 375, ui::SizeClass::Compact, 125 },
             Case { 320, ui::SizeClass::Compact, 160 },
             Case { 414, ui::SizeClass::Compact, 138 },
             Case { 100, ui::SizeClass::Compact, 100 },
             Case { 150, ui::SizeClass::Regular, 150 },
         }) {
        SCOPED_TRACE(c.width);
        auto side = ThumbnailGrid::cellSide(c.width, c.sizeClass);
        ASSERT_TRUE(side);
        EXPECT_EQ(*side, c.side);
    }
    EXPECT_FALSE(ThumbnailGrid::cellSide(0, ui::SizeClass::Regular)) << "no usable side before the first layout";
    EXPECT_FALSE(ThumbnailGrid::cellSide(0.5, ui::SizeClass::Compact));
    EXPECT_FALSE(ThumbnailGrid::cellSide(std::numeric_limits<double>::infinity(), ui::SizeClass::Compact));
}

TEST(ThumbnailGridTest, SizingKeepsAPositiveItemSizeForAGridWithoutWidth)
{
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    auto grid = std::make_shared<ui::CollectionView>(layout);
    grid->setFrame({ 0, 0, 0, 300 });
    layout->setItemSize({ 214, 214 });
    ThumbnailGrid::sizeGrid(*grid, *layout, ui::SizeClass::Regular);
    EXPECT_EQ(layout->itemSize(), (ui::Size { 214, 214 }));

    grid->setFrame({ 0, 0, 414, 300 });
    ThumbnailGrid::sizeGrid(*grid, *layout, ui::SizeClass::Compact);
    EXPECT_EQ(layout->itemSize(), (ui::Size { 138, 138 }));
}

TEST(ThumbnailGridTest, PanelFrameIsRoundedAndBorderedOutsideCompactWidth)
{
    ui::View area;
    ThumbnailGrid::applyPanelFrame(area, ui::SizeClass::Regular);
    EXPECT_EQ(area.layer().cornerRadius(), 20);
    EXPECT_EQ(area.layer().borderWidth(), 2);
    ThumbnailGrid::applyPanelFrame(area, ui::SizeClass::Compact);
    EXPECT_EQ(area.layer().cornerRadius(), 0);
    EXPECT_EQ(area.layer().borderWidth(), 0);
    ThumbnailGrid::applyPanelFrame(area, ui::SizeClass::Unspecified);
    EXPECT_EQ(area.layer().cornerRadius(), 20);
}
