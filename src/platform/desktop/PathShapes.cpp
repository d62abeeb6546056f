#include "platform/desktop/PathShapes.h"

#include <algorithm>
#include <numbers>

namespace desktop {

void PathShapes::roundedRect(cairo_t* cr, const ui::Rect& rect, double radius)
{
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.maxX() - radius, rect.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr, rect.minX() + radius, rect.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr, rect.minX() + radius, rect.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

}  // namespace desktop
