#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ImageView.h"

#include <cairo.h>

#include <optional>

namespace platform {
class Image;
}

namespace desktop {

class ImagePainter {
public:
    // Draws the image into rect as the content mode places it; with a tint the
    // image's alpha is a mask filled with the tint colour.
    static void draw(cairo_t* cr, const platform::Image& image, const ui::Rect& rect, ui::ContentMode mode,
        std::optional<ui::Color> tint, double alpha);
};

}  // namespace desktop
