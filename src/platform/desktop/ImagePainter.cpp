#include "platform/desktop/ImagePainter.h"

#include "platform/base/Image.h"
#include "platform/desktop/CairoImage.h"

#include <algorithm>

namespace desktop {

void ImagePainter::draw(cairo_t* cr, const platform::Image& image, const ui::Rect& rect, ui::ContentMode mode,
    std::optional<ui::Color> tint, double alpha)
{
    if (image.isEmpty() || rect.isEmpty())
        return;
    auto surface = CairoImage::surfaceFromImage(image);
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
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.x() + (rect.width() - w) / 2, rect.y() + (rect.height() - h) / 2);
    cairo_scale(cr, sx, sy);
    if (tint) {
        cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha * alpha);
        cairo_mask_surface(cr, surface.get(), 0, 0);
    } else {
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace desktop
