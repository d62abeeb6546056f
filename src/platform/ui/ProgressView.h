#pragma once

#include "platform/ui/View.h"

namespace ui {

// A bar from 0 to 1. Whether the latest change asked for animation is kept for
// the front-end.
class ProgressView : public View {
public:
    std::string className() const override { return "ProgressView"; }

    float progress() const { return progress_; }
    void setProgress(float progress, bool animated = false);
    bool lastChangeAnimated() const { return lastAnimated_; }
    std::optional<Color> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> color) { progressTint_ = color; }

private:
    float progress_ = 0;
    bool lastAnimated_ = false;
    std::optional<Color> progressTint_;
};

}  // namespace ui
