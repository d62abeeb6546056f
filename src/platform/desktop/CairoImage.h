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

    // Nothing when cairo cannot make the surface (an image past its size
    // limits, or no memory).
    static Surface surfaceFromImage(const platform::Image& image);
    // The surface the image keeps as its drawing copy, made on first use;
    // nothing as above.
    static cairo_surface_t* cachedSurface(const platform::Image& image);
    // An empty image for a surface that failed.
    static platform::Image imageFromSurface(cairo_surface_t* surface, double scale);
    static bool isUsable(cairo_surface_t* surface);
};

}  // namespace desktop
