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
    std::shared_ptr<platform::Image> render(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight);

    // BGRA or RGBA, premultiplied as the office paints, to straight RGBA.
    static void toStraightRgba(std::vector<std::uint8_t>& pixels, bool bgra);

private:
    void paintPart(unsigned char* pixels, std::int64_t part, int pixelWidth, int pixelHeight, int x, int y, int width,
        int height);

    LokEngineDocument& document_;
};

}  // namespace vexo
