/*
 * Declares a spinner whose visibility follows its animating state. It starts hidden,
 * startAnimating shows it, and stopAnimating hides it again unless hidesWhenStopped is off.
 */
#pragma once

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { Medium, Large };

// A spinner; hidden while stopped unless hidesWhenStopped is off.
class ActivityIndicatorView : public View {
public:
    // Starts hidden because it starts stopped with hidesWhenStopped on.
    ActivityIndicatorView() { setHidden(true); }
    std::string className() const override { return "ActivityIndicatorView"; }

    void startAnimating()
    {
        animating_ = true;
        setHidden(false);
    }
    void stopAnimating()
    {
        animating_ = false;
        if (hidesWhenStopped_)
            setHidden(true);
    }
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides)
    {
        hidesWhenStopped_ = hides;
        // While it is animating, the spinner stays shown, and the new setting takes effect at the
        // next stop.
        if (!animating_)
            setHidden(hides);
    }
    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style) { style_ = style; }
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> color) { color_ = color; }

private:
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    ActivityIndicatorStyle style_ = ActivityIndicatorStyle::Medium;
    std::optional<Color> color_;
};

}  // namespace ui
