#pragma once

#include <cairo.h>

#include <memory>

namespace platform {
class Image;
}

namespace desktop {

// Moves pixels between the toolkit's straight-alpha RGBA images and cairo's
// premultiplied native-endian ARGB surfaces.
class CairoImage {
public:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

    static Surface surfaceFromImage(const platform::Image& image);
    static platform::Image imageFromSurface(cairo_surface_t* surface, double scale);
};

}  // namespace desktop
