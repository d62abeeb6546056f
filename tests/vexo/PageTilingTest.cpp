/*
 * Tests PageTiling, which splits a view of a page into tiles of at most TilePixels device pixels:
 * tilesIn gives the tiles covering a rect in view points, and tilesMeeting gives the tiles a
 * region in page points touches. A tile's region is in page points, its frame is that region times
 * scale in view points, and its pixel size is the frame times pixelScale. One shared helper checks
 * that a cover is seamless, pixel-aligned and clipped to the view. The cases run it on odd scales,
 * scrolled rects, a very tall sheet and a cut corner. Zero sizes or scales, and rects past the
 * page, must give no tiles.
 */
#include "vexo/PageTiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using vexo::PageTile;
using vexo::PageTiling;

namespace {

// The side of a full tile in device pixels; each tile's pixelWidth and pixelHeight must stay
// within it.
constexpr int T = PageTiling::TilePixels;

// The tiles a rect asks for cover it wholly, meet edge to edge without a gap
// or an overlap, show the part of the page their frame shows, and none is
// larger than a tile or empty.
void expectSeamlessCover(const PageTiling& tiling, ui::Rect rect, ui::Size view)
{
    auto tiles = tiling.tilesIn(rect);
    ASSERT_FALSE(tiles.empty());
    std::set<std::int64_t> keys;
    double left = 1e18, top = 1e18, right = 0, bottom = 0, area = 0;
    for (auto& tile : tiles) {
        // key() must differ for every tile in one answer; a repeated key would mean the same tile
        // is drawn twice.
        EXPECT_TRUE(keys.insert(tile.key()).second) << "each tile once";
        EXPECT_GT(tile.pixelWidth, 0);
        EXPECT_GT(tile.pixelHeight, 0);
        EXPECT_LE(tile.pixelWidth, T);
        EXPECT_LE(tile.pixelHeight, T);
        // The frame times pixelScale must equal the bitmap's size, so one bitmap pixel lands on
        // one screen pixel.
        EXPECT_NEAR(tile.frame.width() * tiling.pixelScale(), tile.pixelWidth, 1e-6);
        EXPECT_NEAR(tile.frame.height() * tiling.pixelScale(), tile.pixelHeight, 1e-6);
        EXPECT_NEAR(tile.region.x * tiling.scale(), tile.frame.x(), 1e-6);
        EXPECT_NEAR(tile.region.height * tiling.scale(), tile.frame.height(), 1e-6);
        // Whole device pixels from the page's corner, so tiles never blur.
        double px = tile.frame.x() * tiling.pixelScale();
        EXPECT_NEAR(px, std::round(px), 1e-6);
        // The allowance of one device pixel (1/pixelScale view points) lets the last tile round up
        // past a fractional view edge; with a view 1000.5 wide at pixelScale 1, for example, the
        // last tile may end at 1001.
        EXPECT_LE(tile.frame.maxX(), view.width + 1 / tiling.pixelScale());
        EXPECT_LE(tile.frame.maxY(), view.height + 1 / tiling.pixelScale());
        left = std::min(left, tile.frame.x());
        top = std::min(top, tile.frame.y());
        right = std::max(right, tile.frame.maxX());
        bottom = std::max(bottom, tile.frame.maxY());
        area += tile.frame.width() * tile.frame.height();
    }
    // The tiles must reach the asked rect clipped to the view's bounds of 0 and width or height,
    // never less.
    EXPECT_LE(left, std::max(0.0, rect.x()));
    EXPECT_LE(top, std::max(0.0, rect.y()));
    EXPECT_GE(right, std::min(view.width, rect.maxX()) - 1e-6);
    EXPECT_GE(bottom, std::min(view.height, rect.maxY()) - 1e-6);
    // Against the covered box, a hole lowers the summed tile area and an overlap raises it, so
    // equal areas show the tiles fit edge to edge.
    EXPECT_NEAR(area, (right - left) * (bottom - top), 1e-3) << "no gaps, no overlaps";
}

}  // namespace

TEST(PageTilingTest, VisibleTilesCoverTheRectSeamlesslyAndStopAtThePageEdge)
{
    struct Case {
        const char* what;
        ui::Size view;
        double scale;
        double pixelScale;
        ui::Rect visible;
    };
    for (auto& c : { Case { "a narrow window's page", { 396, 560 }, 0.665, 1, { 0, 0, 396, 700 } },
             Case { "a wide window's page at two pixels a point", { 1256, 1776 }, 2.11, 2, { 0, 300, 1256, 756 } },
             Case { "a scrolled sheet, odd scale", { 900.7, 40000.3 }, 1.3333, 1.5, { 120.5, 12345.25, 700, 600 } },
             Case { "the bottom right corner, cut tiles", { 1000.5, 1000.5 }, 1, 1, { 900, 900, 500, 500 } } }) {
        SCOPED_TRACE(c.what);
        PageTiling tiling(c.view, c.scale, c.pixelScale);
        expectSeamlessCover(tiling, c.visible, c.view);
    }
}

// A sheet of 100,000 rows, zoomed in, in a wide window: what is asked for
// follows the window, never the page.
TEST(PageTilingTest, AnyPageSizeAsksOnlyForWhatShows)
{
    // A scale of 16/3 makes the view about 6.8 million points tall, or 13.6 million pixels at two
    // pixels a point: about 53,125 rows of 256-pixel tiles.
    double scale = 4.0 / 3 * 4;
    ui::Size view { 40 * 64 * scale, 100000 * 12.75 * scale };
    PageTiling tiling(view, scale, 2);
    EXPECT_GT(double(tiling.rows()) * T, 32767.0 * 100) << "far past any one image's limit";
    ui::Rect window { 3000, view.height - 800, 1280, 800 };
    auto tiles = tiling.tilesIn(window);
    // A window 1280 by 800 at two pixels a point spans 10 by 6.25 tiles. Rounding up and adding
    // one for a start off a tile boundary gives 11 by 8, so at most 88 tiles.
    std::size_t most = std::size_t(std::ceil(1280.0 * 2 / T) + 1) * std::size_t(std::ceil(800.0 * 2 / T) + 1);
    EXPECT_LE(tiles.size(), most);
    expectSeamlessCover(tiling, window, view);
    // No tile may ask for page beyond the page's height, which is the view's height divided by
    // scale.
    for (auto& tile : tiles)
        EXPECT_LE(tile.region.y + tile.region.height, view.height / scale + 1e-6);
}

TEST(PageTilingTest, RegionsMapToTheTilesTheyTouch)
{
    PageTiling tiling({ 1000, 1000 }, 2, 1);
    struct Case {
        const char* what;
        vexo::PageRect region;
        std::set<std::pair<int, int>> tiles;  // (column, row)
    };
    // One tile is 256 pixels, 256 view points, 128 page points here.
    for (auto& c : { Case { "inside one tile", { 10, 10, 20, 20 }, { { 0, 0 } } },
             Case { "across a tile edge", { 120, 10, 20, 5 }, { { 0, 0 }, { 1, 0 } } },
             Case { "a line across the page", { 0, 200, 500, 14 }, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } } },
             Case { "ending on an edge touches no further tile", { 0, 0, 128, 128 }, { { 0, 0 } } },
             Case { "past the page", { 600, 600, 50, 50 }, {} },
             Case { "empty", { 50, 50, 0, 0 }, {} } }) {
        // The page is 500 page points square, so tiles start at 0, 128, 256 and 384, and the last
        // column is cut at 500. A region ending exactly at 128 stays in tile 0, while one starting
        // at 600 or having no size meets none.
        std::set<std::pair<int, int>> got;
        for (auto& tile : tiling.tilesMeeting(c.region))
            got.insert({ tile.column, tile.row });
        EXPECT_EQ(got, c.tiles) << c.what;
    }
}

TEST(PageTilingTest, NothingToDrawGivesNoTiles)
{
    // A view of no size, a zero scale and a zero pixelScale each leave nothing to draw.
    for (auto& tiling : { PageTiling({ 0, 0 }, 1, 1), PageTiling({ 500, 500 }, 0, 1), PageTiling({ 500, 500 }, 1, 0) })
        EXPECT_TRUE(tiling.tilesIn({ 0, 0, 500, 500 }).empty());
    // The rect starts at x 600, wholly right of a view 500 points wide.
    EXPECT_TRUE(PageTiling({ 500, 500 }, 1, 1).tilesIn({ 600, 0, 100, 100 }).empty());
}
