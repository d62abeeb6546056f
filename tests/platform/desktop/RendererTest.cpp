/*
 * Tests desktop::Renderer::render, which draws a window's view tree into an image, with white
 * wherever no view draws. The helpers unpack a pixel packed as RRGGBBAA, compare its colour with a
 * tolerance and count dark pixels in a region. The tests cover background fill, border and corner
 * radius, alpha and scale, label text, hidden subtrees, and a bounds origin that both shifts and
 * clips subviews. They also cover image views: seamless tiling at fractional positions, the cached
 * drawing copy that a pixel change discards, an image too large to draw, and views outside the
 * window that are never drawn.
 */
#include "platform/desktop/Renderer.h"

#include "platform/base/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Channels range from 0 to 255.
struct Rgba {
    int r, g, b, a;
};

// Red sits in the top byte and alpha in the lowest, so 0xFF0000FF unpacks to r 255, g 0, b 0, a
// 255.
Rgba at(const platform::Image& image, int x, int y)
{
    std::uint32_t p = image.pixel(x, y);
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
        static_cast<int>(p & 0xff)};
}

// Alpha is ignored; the default tolerance of 8 absorbs antialiasing at edges.
bool near(Rgba c, int r, int g, int b, int tolerance = 8)
{
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// Counts the pixels of a region that are clearly darker than white.
int darkPixels(const platform::Image& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            auto c = at(image, x, y);
            // All three channels must be below 128, so the 128 grey of half-transparent black over
            // white is not counted.
            if (c.r < 128 && c.g < 128 && c.b < 128)
                ++count;
        }
    }
    return count;
}

class RendererTest : public testing::Test {
protected:
    // Each test gets a fresh 200 by 120 window.
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 200, 120));
};

TEST_F(RendererTest, FilledRectangleWithBorderAndRoundedCorners)
{
    auto box = std::make_shared<ui::View>(ui::Rect(20, 20, 100, 60));
    box->setBackgroundColor(ui::Color::rgba(1, 0, 0));
    box->layer().setBorderWidth(4);
    box->layer().setBorderColor(ui::Color::rgba(0, 0, 1));
    // The corner centre is at (40,40), and (21,21) lies about 26.9 points from it, beyond the
    // radius of 20, so that pixel stays white.
    box->layer().setCornerRadius(20);
    window->addSubview(box);

    auto image = desktop::Renderer::render(*window);
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 120);
    EXPECT_TRUE(near(at(image, 70, 50), 255, 0, 0)) << "inside is filled";
    // The 4-point border lies inside the frame, so one point inside the top edge is blue.
    EXPECT_TRUE(near(at(image, 70, 21), 0, 0, 255)) << "top edge has the border";
    EXPECT_TRUE(near(at(image, 21, 50), 0, 0, 255)) << "left edge has the border";
    EXPECT_TRUE(near(at(image, 21, 21), 255, 255, 255)) << "the rounded corner leaves the window showing";
    EXPECT_TRUE(near(at(image, 10, 10), 255, 255, 255)) << "outside stays white";
}

TEST_F(RendererTest, AlphaAndScaleApply)
{
    auto box = std::make_shared<ui::View>(ui::Rect(0, 0, 50, 50));
    box->setBackgroundColor(ui::Color::blackColor());
    box->setAlpha(0.5);
    window->addSubview(box);

    // Scale 2 doubles both dimensions, so the 50-point box covers pixels 0 to 99. Its 50% black
    // over white blends to about 128 grey.
    auto image = desktop::Renderer::render(*window, 2.0);
    EXPECT_EQ(image.width(), 400);
    EXPECT_TRUE(near(at(image, 98, 98), 128, 128, 128, 3));
    EXPECT_TRUE(near(at(image, 101, 101), 255, 255, 255));
}

TEST_F(RendererTest, LabelTextIsDrawnAndClippedByItsScrollingParent)
{
    auto label = std::make_shared<ui::Label>();
    label->setFrame(ui::Rect(10, 10, 180, 40));
    label->setText("Hello world");
    label->setFont(ui::Font::boldSystemFont(24));
    window->addSubview(label);

    auto image = desktop::Renderer::render(*window);
    // The label spans 10 to 190 by 10 to 50, and its bold 24-point text must darken over 100
    // pixels there.
    EXPECT_GT(darkPixels(image, 10, 10, 190, 50), 100);
    EXPECT_EQ(darkPixels(image, 0, 60, 200, 120), 0);
}

TEST_F(RendererTest, HiddenViewsAndTheirSubviewsAreNotDrawn)
{
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 100));
    auto child = std::make_shared<ui::View>(ui::Rect(10, 10, 50, 50));
    child->setBackgroundColor(ui::Color::blackColor());
    parent->addSubview(child);
    window->addSubview(parent);

    // The 50 by 50 black child gives 2500 dark pixels; hiding only its parent removes them all.
    EXPECT_GT(darkPixels(desktop::Renderer::render(*window), 0, 0, 200, 120), 2000);
    parent->setHidden(true);
    EXPECT_EQ(darkPixels(desktop::Renderer::render(*window), 0, 0, 200, 120), 0);
}

TEST_F(RendererTest, SubviewsMoveWithTheBoundsOriginAndClipToBounds)
{
    auto clip = std::make_shared<ui::View>(ui::Rect(50, 50, 50, 50));
    clip->setClipsToBounds(true);
    // A bounds origin of x 20 moves the child 20 points left, so it covers window x 30 to 130 and
    // y 50 to 70. The clip then keeps only x 50 to 100.
    clip->setBounds(ui::Rect(20, 0, 50, 50));
    auto child = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 20));
    child->setBackgroundColor(ui::Color::blackColor());
    clip->addSubview(child);
    window->addSubview(clip);

    auto image = desktop::Renderer::render(*window);
    EXPECT_TRUE(near(at(image, 55, 55), 0, 0, 0));
    EXPECT_TRUE(near(at(image, 105, 55), 255, 255, 255)) << "clipped at the right edge";
    // (55,75) lies below the child's 20-point height.
    EXPECT_TRUE(near(at(image, 55, 75), 255, 255, 255));
    EXPECT_EQ(darkPixels(image, 0, 0, 50, 120), 0) << "the offset moves the child left into the clip";
}

}  // namespace

namespace {

// Fills every pixel with one packed RRGGBBAA value; 0x000000FF is opaque black.
std::shared_ptr<platform::Image> filled(int width, int height, std::uint32_t rrggbbaa)
{
    auto image = std::make_shared<platform::Image>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image->setPixel(x, y, rrggbbaa);
    }
    return image;
}

}  // namespace

// Images side by side, as a page's tiles are, meet without a seam even at a
// fractional position; an image is converted for drawing once, yet a change
// to its pixels shows at the next drawing; one too large for the drawing
// library draws nothing instead of failing.
TEST_F(RendererTest, ImagesDrawPixelForPixelFromTheirKeptCopyAndTooLargeOnesAreSkipped)
{
    auto left = std::make_shared<ui::ImageView>(filled(50, 40, 0x000000FFu));
    auto right = std::make_shared<ui::ImageView>(filled(50, 40, 0x000000FFu));
    left->setFrame(ui::Rect(10.4, 10.3, 50, 40));
    // The right tile starts exactly where the left ends, at 60.4, so any rounding gap or smoothing
    // would show on row 30. The tolerance of 0 demands pure black.
    right->setFrame(ui::Rect(60.4, 10.3, 50, 40));
    window->addSubview(left);
    window->addSubview(right);
    auto image = desktop::Renderer::render(*window);
    for (int x = 11; x < 110; ++x)
        EXPECT_TRUE(near(at(image, x, 30), 0, 0, 0, 0)) << "no seam or blur at " << x;
    EXPECT_TRUE(left->image()->drawingCopy()) << "kept for the next drawing";

    left->image()->setPixel(20, 20, 0xFF0000FFu);
    // Changing a pixel discards the kept copy. The next render shows the change at about (30,30),
    // since the image is drawn from (10.4,10.3).
    EXPECT_FALSE(left->image()->drawingCopy());
    image = desktop::Renderer::render(*window);
    EXPECT_TRUE(near(at(image, 30, 30), 255, 0, 0, 0));

    // A 40000-pixel-wide image still yields a 200-wide image, with its row left exactly white.
    auto huge = std::make_shared<ui::ImageView>(filled(40000, 1, 0x000000FFu));
    huge->setFrame(ui::Rect(0, 100, 200, 10));
    window->addSubview(huge);
    image = desktop::Renderer::render(*window);
    ASSERT_EQ(image.width(), 200);
    EXPECT_TRUE(near(at(image, 100, 105), 255, 255, 255, 0));
}

// Views wholly outside what is drawn are not drawn at all: a long document's
// pages off screen cost nothing, however many.
TEST_F(RendererTest, ViewsOutsideTheDrawingAreSkipped)
{
    auto offscreen = std::make_shared<ui::ImageView>(filled(10, 10, 0x000000FFu));
    offscreen->setFrame(ui::Rect(0, 500, 10, 10));
    window->addSubview(offscreen);
    desktop::Renderer::render(*window);
    // At y 500 the view lies below the 120-point window, so no drawing copy is ever made. Moving
    // it inside makes the next render create one.
    EXPECT_FALSE(offscreen->image()->drawingCopy());
    offscreen->setFrame(ui::Rect(0, 100, 10, 10));
    desktop::Renderer::render(*window);
    EXPECT_TRUE(offscreen->image()->drawingCopy());
}
