#pragma once

#include <cairo.h>

#include "platform/ui/Color.h"

namespace ui {
class View;
}

namespace desktop {

// Draws what a view of a known class shows over its background and under its
// subviews (text, images, bars, spinners, cell states), in its own coordinates.
class ViewPainter {
public:
    static void drawContent(cairo_t* cr, ui::View& view);
    // Drawn over the subviews (separators, carets).
    static void drawOverlay(cairo_t* cr, ui::View& view);

    // The colour of a text field's placeholder.
    static ui::Color placeholderColor();

    // Whether anything drawn since the reset moves by itself (a spinner).
    static void resetMovingContent();
    static bool drewMovingContent();
};

}  // namespace desktop
