#include "platform/desktop/ImagePainter.h"

#include "platform/base/Image.h"
#include "platform/desktop/CairoImage.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

// Whether the image lands on the device one of its pixels to one of the
// device's, as a page's tiles do.
bool pixelForPixel(cairo_t* cr, double sx, double sy)
{
    double dx = sx, dy = 0, ex = 0, ey = sy;
    cairo_user_to_device_distance(cr, &dx, &dy);
    cairo_user_to_device_distance(cr, &ex, &ey);
    return dy == 0 && ex == 0 && std::abs(dx - 1) < 0.01 && std::abs(ey - 1) < 0.01;
}

}  // namespace

void ImagePainter::draw(cairo_t* cr, const platform::Image& image, const ui::Rect& rect, ui::ContentMode mode,
    std::optional<ui::Color> tint, double alpha)
{
    if (image.isEmpty() || rect.isEmpty())
        return;
    // An image cairo cannot hold draws nothing rather than failing.
    auto* surface = CairoImage::cachedSurface(image);
    if (!surface)
        return;
    double sx = rect.width() / image.width();
    double sy = rect.height() / image.height();
    switch (mode) {
    case ui::ContentMode::ScaleToFill: break;
    case ui::ContentMode::ScaleAspectFit: sx = sy = std::min(sx, sy); break;
    case ui::ContentMode::ScaleAspectFill: sx = sy = std::max(sx, sy); break;
    case ui::ContentMode::Center: sx = sy = 1.0 / image.scale(); break;
    }
    double w = image.width() * sx;
    double h = image.height() * sy;
    double x = rect.x() + (rect.width() - w) / 2;
    double y = rect.y() + (rect.height() - h) / 2;
    cairo_save(cr);
    if (!tint && pixelForPixel(cr, sx, sy)) {
        // Drawn pixel for pixel, the image and its clip sit on whole device
        // pixels: text stays sharp, and tiles side by side meet without a seam.
        double left = rect.x(), top = rect.y(), right = rect.maxX(), bottom = rect.maxY();
        cairo_user_to_device(cr, &left, &top);
        cairo_user_to_device(cr, &right, &bottom);
        cairo_user_to_device(cr, &x, &y);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, std::round(left), std::round(top), std::round(right) - std::round(left),
            std::round(bottom) - std::round(top));
        cairo_clip(cr);
        cairo_set_source_surface(cr, surface, std::round(x), std::round(y));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        return;
    }
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    if (tint) {
        cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha * alpha);
        cairo_mask_surface(cr, surface, 0, 0);
    } else {
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace desktop
