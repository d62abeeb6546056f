#include "platform/ui/ProgressView.h"

#include <algorithm>

namespace ui {

void ProgressView::setProgress(float progress, bool animated)
{
    float clamped = std::clamp(progress, 0.0f, 1.0f);
    Animation::recordChange(*this, AnimatedProperty::Progress, double(progress_), double(clamped));
    progress_ = clamped;
    lastAnimated_ = animated;
}

}  // namespace ui
