#pragma once

#include "platform/base/Image.h"

#include <cairo.h>

namespace ui {
class View;
class Window;
}  // namespace ui

namespace desktop {

// Draws a window's view tree, presented controllers included, with cairo. The
// model already holds the final values of any animation, so drawing shows the
// tree as it is now.
class Renderer {
public:
    // Draws the window into cr, whose user space is the window's points.
    static void drawWindow(cairo_t* cr, ui::Window& window);
    // The window as a bitmap of scale pixels a point.
    static platform::Image render(ui::Window& window, double scale = 1.0);

    // One view and its subtree, in its superview's coordinates.
    static void drawView(cairo_t* cr, ui::View& view);
};

}  // namespace desktop
