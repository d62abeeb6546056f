#pragma once

#include <cairo.h>

namespace ui {
class View;
}

namespace desktop {

// The chrome around presented controllers: popovers get a shadow and an
// outline, sheets in a regular width dim the screen behind them, and the
// panels of alerts and action sheets get separators between their actions,
// with the cancel action set apart and the title in bold.
class PresentationPainter {
public:
    // Before a window subview is drawn (window coordinates).
    static void drawBehind(cairo_t* cr, ui::View& windowSubview);
    // Over an alert panel's background, in the panel's coordinates.
    static void drawAlertPanel(cairo_t* cr, ui::View& panel);
    static bool isAlertPanel(const ui::View& view);
    static bool isAlertTitle(const ui::View& view);
    static bool isEmphasisedAlertButton(const ui::View& view);
};

}  // namespace desktop
