#pragma once

#include "platform/ui/Geometry.h"

#include <cairo.h>

namespace desktop {

class PathShapes {
public:
    // Adds a rectangle with rounded corners (square when radius is 0) to the path.
    static void roundedRect(cairo_t* cr, const ui::Rect& rect, double radius);
};

}  // namespace desktop
