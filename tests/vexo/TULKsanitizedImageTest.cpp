/*
 * Tests TULKsanitizedImage. A null or zero-sized image gives null. A damaged pixel buffer comes
 * back at its full size with its width and scale kept, and it can be written as PNG. An image
 * wider than TULKsanitizedImageMaxSide is scaled down to that width and keeps its aspect.
 */
#include "vexo/TULKsanitizedImage.h"

#include "platform/base/Image.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(TULKsanitizedImageTest, EmptyImagesGiveNothing)
{
    EXPECT_EQ(TULKsanitizedImage(nullptr), nullptr);
    EXPECT_EQ(TULKsanitizedImage(std::make_shared<platform::Image>(0, 10)), nullptr);
}

TEST(TULKsanitizedImageTest, KeepsPixelsAndStoresAsPng)
{
    auto image = std::make_shared<platform::Image>(3, 2, 2.0);
    image->setPixel(2, 1, 0x11223344);
    // The buffer is cut to 10 bytes, short of the 3 × 2 × 4 = 24 that the image's size needs; the
    // result must still hold all 24.
    image->rgba().resize(10);  // a damaged buffer
    auto clean = TULKsanitizedImage(image);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->width(), 3);
    EXPECT_EQ(clean->scale(), 2.0);
    EXPECT_EQ(clean->rgba().size(), 3u * 2 * 4);
    auto png = clean->pngData();
    ASSERT_TRUE(png);
    EXPECT_EQ(platform::Image::fromPngData(*png)->height(), 2);
}

TEST(TULKsanitizedImageTest, ShrinksHugeImagesKeepingTheirAspect)
{
    // At twice the maximum width, halving gives the maximum width by 50. The red 2 × 2 block in
    // the corner must land on the last pixel, while the pixel up and left of it stays 0, so the
    // red does not spread.
    auto image = std::make_shared<platform::Image>(TULKsanitizedImageMaxSide * 2, 100);
    for (int x = TULKsanitizedImageMaxSide * 2 - 2; x < TULKsanitizedImageMaxSide * 2; ++x) {
        for (int y = 98; y < 100; ++y)
            image->setPixel(x, y, 0xFF0000FF);
    }
    auto clean = TULKsanitizedImage(image);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->width(), TULKsanitizedImageMaxSide);
    EXPECT_EQ(clean->height(), 50);
    EXPECT_EQ(clean->pixel(clean->width() - 1, 49), 0xFF0000FFu);
    EXPECT_EQ(clean->pixel(clean->width() - 2, 48), 0u);
}

}  // namespace
}  // namespace vexo
