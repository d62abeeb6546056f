#include "platform/base/Image.h"

#include <gtest/gtest.h>

using platform::Image;

TEST(ImageTest, PngRoundTripKeepsPixels)
{
    Image image(3, 2, 2.0);
    image.setPixel(0, 0, 0xff000080);
    image.setPixel(2, 1, 0x00ff00ff);
    auto png = image.pngData();
    ASSERT_TRUE(png.has_value());
    auto decoded = Image::fromPngData(*png, 2.0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 3);
    EXPECT_EQ(decoded->height(), 2);
    EXPECT_DOUBLE_EQ(decoded->pointWidth(), 1.5);
    EXPECT_EQ(decoded->pixel(0, 0), 0xff000080u);
    EXPECT_EQ(decoded->pixel(2, 1), 0x00ff00ffu);
    EXPECT_EQ(decoded->pixel(1, 1), 0u);
}

TEST(ImageTest, GarbageAndTruncatedDataDecodeToNothing)
{
    Image image(4, 4);
    auto png = *image.pngData();
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, { 1, 2, 3 }, std::vector<std::uint8_t>(100, 0x89), truncated
    };
    for (const auto& input : inputs)
        EXPECT_FALSE(Image::fromPngData(input)) << "input of " << input.size() << " bytes";
    EXPECT_FALSE(Image::fromPngFile("/nonexistent/file.png"));
    EXPECT_FALSE(Image().pngData().has_value());
}
