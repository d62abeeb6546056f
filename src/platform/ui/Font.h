#pragma once

namespace ui {

enum class FontWeight { Light, Regular, Medium, Semibold, Bold };

// Fonts are a size and a weight; the front-end picks the face.
struct Font {
    double size = 17;
    FontWeight weight = FontWeight::Regular;

    static Font systemFont(double size) { return {size, FontWeight::Regular}; }
    static Font boldSystemFont(double size) { return {size, FontWeight::Bold}; }
    static Font systemFont(double size, FontWeight weight) { return {size, weight}; }
    bool operator==(const Font&) const = default;
};

}  // namespace ui
