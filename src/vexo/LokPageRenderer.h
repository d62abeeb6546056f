#pragma once

#include "vexo/EngineTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Image;
}

namespace vexo {

class LokEngineDocument;

// Draws regions of a document's pages with the office. Engine thread only.
class LokPageRenderer {
public:
    explicit LokPageRenderer(LokEngineDocument& document)
        : document_(document)
    {
    }

    // The region (in page points) of a page as an RGBA image of the given
    // pixel size; nullptr when the page is not known or drawing fails.
    // Nothing for a size past what one image may hold.
    std::shared_ptr<platform::Image> render(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight);

    // The screen draws at this many pixels a point, in tiles of tilePixels:
    // the office places a sheet's cell cursor for that zoom, where its rows
    // fall when drawn so (on whole pixels at that zoom), not where they fall
    // at its own zoom, which drifts by pixels within thirty rows.
    void setScale(double pixelsPerPoint, int tilePixels);

    // The most pixels a side, and in all, of one image: the drawing
    // library's limit, and a bound on memory.
    static constexpr int MostPixelsASide = 32767;
    static constexpr long long MostPixels = 64LL * 1024 * 1024;

    // BGRA or RGBA, premultiplied as the office paints, to straight RGBA.
    static void toStraightRgba(std::vector<std::uint8_t>& pixels, bool bgra);

private:
    void paintPart(unsigned char* pixels, std::int64_t part, int pixelWidth, int pixelHeight, int x, int y, int width,
        int height);

    LokEngineDocument& document_;
    double scale_ = 0;
    int tilePixels_ = 0;
};

}  // namespace vexo
