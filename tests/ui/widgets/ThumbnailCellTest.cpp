#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "vexo/DocType.h"
#include "vexo/TULKDocTypeDetail.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// A cell whose frame view is exactly side x side.
std::shared_ptr<ThumbnailCell> cellWithFrameSide(double side)
{
    auto cell = ThumbnailCell::fromPrototype();
    cell->setFrame({ 0, 0, side + 2 * ThumbnailCell::Padding, side + 2 * ThumbnailCell::Padding + ThumbnailCell::CaptionHeight });
    cell->layoutIfNeeded();
    return cell;
}

}  // namespace

TEST(ThumbnailCellTest, ThumbnailFillsTheFrameInOneDirectionAndKeepsItsAspect)
{
    struct Case {
        int imageWidth, imageHeight;
        double width, height;
    };
    for (auto c : { Case { 300, 100, 150, 50 }, Case { 100, 300, 50, 150 }, Case { 150, 150, 150, 150 },
             Case { 1000, 1000, 150, 150 } }) {
        SCOPED_TRACE(std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight));
        auto cell = cellWithFrameSide(150);
        ASSERT_EQ(cell->frameView.lock()->frame().size, (ui::Size { 150, 150 }));
        cell->setThumbImage(std::make_shared<platform::Image>(c.imageWidth, c.imageHeight));
        EXPECT_DOUBLE_EQ(cell->thumbImageWidth.lock()->constant(), c.width);
        EXPECT_DOUBLE_EQ(cell->thumnImageHeight.lock()->constant(), c.height);
        auto thumb = cell->thumbImageView.lock()->frame();
        EXPECT_EQ(thumb.size, (ui::Size { c.width, c.height })) << "placed at once";
        EXPECT_DOUBLE_EQ(thumb.midX(), 75);
        EXPECT_DOUBLE_EQ(thumb.midY(), 75);
    }
}

TEST(ThumbnailCellTest, ANewCellSizeRefitsTheThumbnailAndNoImageKeepsTheSize)
{
    auto cell = cellWithFrameSide(150);
    cell->setThumbImage(std::make_shared<platform::Image>(300, 100));
    cell->setFrame({ 0, 0, 100 + 2 * ThumbnailCell::Padding, 150 + 2 * ThumbnailCell::Padding + ThumbnailCell::CaptionHeight });
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->thumbImageWidth.lock()->constant(), 100);
    EXPECT_DOUBLE_EQ(cell->thumnImageHeight.lock()->constant(), 100.0 / 3);

    cell->setThumbImage(nullptr);
    EXPECT_FALSE(cell->thumbImage());
    EXPECT_DOUBLE_EQ(cell->thumbImageWidth.lock()->constant(), 100) << "no image, no new size";
    EXPECT_TRUE(cell->thumbImageView.lock()->isHidden()) << "an empty frame shows no blank page";

    // An image with a zero side gives no aspect: nothing changes.
    cell->setThumbImage(std::make_shared<platform::Image>(0, 40));
    EXPECT_DOUBLE_EQ(cell->thumbImageWidth.lock()->constant(), 100);
}

TEST(ThumbnailCellTest, NameTypeAndIconGoToTheirViews)
{
    auto cell = ThumbnailCell::fromPrototype();
    cell->setFileName("Report II.docx");
    EXPECT_EQ(cell->fileName(), "Report II.docx");
    auto label = cell->labelView.lock();
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(*label->attributedText(), ThumbnailCell::grayExtension("Report II.docx"));
    ASSERT_EQ(label->attributedText()->runs.size(), 2u);
    EXPECT_EQ(label->attributedText()->runs[0].text, "Report II") << "only the extension is grey";

    cell->setDocType(vexo::DocTypeXlsx);
    EXPECT_EQ(cell->docType(), vexo::DocTypeXlsx);
    auto icon = cell->docTypeView.lock()->image();
    ASSERT_TRUE(icon);
    EXPECT_NE(vexo::TULKDocTypeDetail::docTypeIcon(vexo::DocTypeXlsx), vexo::TULKDocTypeDetail::docTypeIcon(vexo::DocTypeDocx));
    cell->setDocType(vexo::DocTypeDocx);
    EXPECT_NE(cell->docTypeView.lock()->image(), icon) << "the icon follows the type";
}
