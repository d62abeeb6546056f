/*
 * Holds a layer's corner radius, border width and colour, and masking flag as plain values. The
 * setters only store them and trigger no drawing or layout.
 */
#pragma once

#include "platform/ui/Color.h"

#include <optional>

namespace ui {

// The drawing attributes of a view's backing layer that screens set.
class Layer {
public:
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; }
    // KeyboardFocus counts a view whose layer masks to bounds as clipping its subviews when
    // working out visible parts.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

private:
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    bool masksToBounds_ = false;
};

}  // namespace ui
