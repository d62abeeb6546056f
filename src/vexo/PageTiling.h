#pragma once

#include "vexo/EngineTypes.h"

#include "platform/ui/Geometry.h"

#include <cstdint>
#include <vector>

namespace vexo {

// One square of a page drawn on its own: where it shows in the page's view,
// which part of the page it holds, and its size in device pixels.
struct PageTile {
    int column = 0;
    int row = 0;
    ui::Rect frame;   // in the page view's points
    PageRect region;  // in the page's points
    int pixelWidth = 0;
    int pixelHeight = 0;

    // One number per tile of a page, for maps and sets.
    std::int64_t key() const { return (static_cast<std::int64_t>(row) << 32) | static_cast<std::uint32_t>(column); }
};

// A page shown in a view of the given size (points), at `scale` view points
// per page point and `pixelScale` device pixels per view point, cut into
// tiles of at most TilePixels × TilePixels device pixels counted from the
// page's top left; the last column and row are cut where the view ends. Only
// the tiles that show need drawing, so what a page costs to draw and keep
// follows the window, never the page: no image comes near a drawing
// library's size limits, however long the sheet.
class PageTiling {
public:
    static constexpr int TilePixels = 256;

    PageTiling(ui::Size viewSize, double scale, double pixelScale);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    double scale() const { return scale_; }
    double pixelScale() const { return pixelScale_; }

    PageTile tile(int column, int row) const;
    // The tiles meeting a rectangle of the page's view (points), row by row.
    std::vector<PageTile> tilesIn(ui::Rect rect) const;
    // The tiles meeting a region of the page (its points), row by row.
    std::vector<PageTile> tilesMeeting(PageRect region) const;

private:
    double scale_;
    double pixelScale_;
    std::int64_t pixelWidth_ = 0;
    std::int64_t pixelHeight_ = 0;
    int columns_ = 0;
    int rows_ = 0;
};

}  // namespace vexo
