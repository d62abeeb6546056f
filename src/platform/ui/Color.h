#pragma once

namespace ui {

// A colour as straight RGBA components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color white(double w, double a = 1) { return {w, w, w, a}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    // The default tint of controls. Text in it, and white text on it, reads
    // at 5.8:1 against white (at least 4.5:1 is needed).
    static Color systemBlueColor() { return {0, 0x62 / 255.0, 0xcc / 255.0, 1}; }
    // Destructive actions: 5.5:1 against white and under white text.
    static Color systemRedColor() { return {0xc8 / 255.0, 0x10 / 255.0, 0x2e / 255.0, 1}; }
    // Text that says less than the main text (hints, placeholders, file
    // extensions): 5.3:1 against white and 4.8:1 on the light greys.
    static Color secondaryLabelColor() { return {0.42, 0.42, 0.42, 1}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool operator==(const Color&) const = default;
};

}  // namespace ui
