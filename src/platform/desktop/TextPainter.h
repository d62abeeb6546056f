#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <cairo.h>

#include <string>

namespace desktop {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Center };

// Lays out and draws text with pango, in system fonts picked by fontconfig.
struct TextStyle {
    ui::Font font;
    ui::Color color = ui::Color::blackColor();
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Center;
    // 0 means as many as fit.
    int maxLines = 1;
};

class TextPainter {
public:
    // Runs without a colour take the style's.
    static void draw(cairo_t* cr, const ui::AttributedString& text, const ui::Rect& rect, const TextStyle& style);
    static void draw(cairo_t* cr, const std::string& text, const ui::Rect& rect, const TextStyle& style);
    // The size the text needs when wrapped at width (0: no wrapping).
    static ui::Size measure(const std::string& text, const ui::Font& font, double width = 0);
    // The x offset of the end of the text when drawn at rect's left in one line.
    static double advance(const std::string& text, const ui::Font& font);
};

}  // namespace desktop
