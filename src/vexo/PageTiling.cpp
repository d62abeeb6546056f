/*
 * Cuts a page's view into squares of 256 device pixels. The constructor turns the view size into
 * whole device pixels and counts columns and rows. tile() clips the last column and row, then
 * divides by pixelScale for the frame in view points and again by scale for the region in page
 * points. tilesIn() and tilesMeeting() turn a rectangle into a range of column and row indices.
 */
#include "vexo/PageTiling.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// Whole pixels covering a length; a hair past a whole number (rounding in
// the scales) is no extra pixel.
std::int64_t pixelsCovering(double length)
{
    // 100.0000001 gives 100 pixels; 100.2 gives 101.
    return length > 0 ? static_cast<std::int64_t>(std::ceil(length - 1e-6)) : 0;
}

int tilesFor(std::int64_t pixels)
{
    // Rounds up: 600 pixels make 3 tiles of 256, 256 and 88.
    return static_cast<int>((pixels + PageTiling::TilePixels - 1) / PageTiling::TilePixels);
}

}  // namespace

PageTiling::PageTiling(ui::Size viewSize, double scale, double pixelScale)
    : scale_(scale > 0 ? scale : 1)
    , pixelScale_(pixelScale > 0 ? pixelScale : 1)
{
    // A scale of zero or less leaves no columns or rows, so tilesIn() finds nothing. The stored
    // scales fall back to 1 only to keep tile()'s divisions finite.
    if (scale <= 0 || pixelScale <= 0)
        return;
    pixelWidth_ = pixelsCovering(viewSize.width * pixelScale_);
    pixelHeight_ = pixelsCovering(viewSize.height * pixelScale_);
    columns_ = tilesFor(pixelWidth_);
    rows_ = tilesFor(pixelHeight_);
}

PageTile PageTiling::tile(int column, int row) const
{
    PageTile tile;
    tile.column = column;
    tile.row = row;
    std::int64_t left = std::int64_t(column) * TilePixels;
    std::int64_t top = std::int64_t(row) * TilePixels;
    tile.pixelWidth = static_cast<int>(std::clamp<std::int64_t>(pixelWidth_ - left, 0, TilePixels));
    tile.pixelHeight = static_cast<int>(std::clamp<std::int64_t>(pixelHeight_ - top, 0, TilePixels));
    tile.frame = ui::Rect(left / pixelScale_, top / pixelScale_, tile.pixelWidth / pixelScale_, tile.pixelHeight / pixelScale_);
    tile.region = { tile.frame.x() / scale_, tile.frame.y() / scale_, tile.frame.width() / scale_,
        tile.frame.height() / scale_ };
    return tile;
}

std::vector<PageTile> PageTiling::tilesIn(ui::Rect rect) const
{
    std::vector<PageTile> tiles;
    if (rect.isEmpty() || columns_ == 0 || rows_ == 0)
        return tiles;
    double side = TilePixels / pixelScale_;
    // The tiles a rectangle meets: those it overlaps by more than nothing.
    auto first = [side](double from, int count) {
        // A rectangle that only touches a tile's edge does not take it. With a side of 128 points,
        // x from 0 to 128 gives tile 0 only; both ends are clamped to the count.
        return static_cast<int>(std::clamp(std::floor(from / side), 0.0, double(count)));
    };
    auto end = [side](double to, int count) {
        return static_cast<int>(std::clamp(std::ceil(to / side), 0.0, double(count)));
    };
    int column0 = first(rect.x(), columns_), column1 = end(rect.maxX(), columns_);
    int row0 = first(rect.y(), rows_), row1 = end(rect.maxY(), rows_);
    for (int row = row0; row < row1; ++row) {
        for (int column = column0; column < column1; ++column)
            tiles.push_back(tile(column, row));
    }
    return tiles;
}

std::vector<PageTile> PageTiling::tilesMeeting(PageRect region) const
{
    // Page points become view points by multiplying by scale.
    return tilesIn(ui::Rect(region.x * scale_, region.y * scale_, region.width * scale_, region.height * scale_));
}

}  // namespace vexo
