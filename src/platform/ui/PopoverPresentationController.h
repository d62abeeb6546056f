#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {

class View;

namespace PopoverArrowDirection {
constexpr unsigned Up = 1;
constexpr unsigned Down = 2;
constexpr unsigned Left = 4;
constexpr unsigned Right = 8;
constexpr unsigned Any = 15;
}  // namespace PopoverArrowDirection

// Where a popover points: a rectangle in a source view. The popover is placed
// beside that rectangle; it does not adapt to compact widths.
class PopoverPresentationController {
public:
    std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
    Rect sourceRect() const { return sourceRect_; }
    void setSourceRect(const Rect& rect) { sourceRect_ = rect; }
    unsigned permittedArrowDirections() const { return arrows_; }
    void setPermittedArrowDirections(unsigned directions) { arrows_ = directions; }

private:
    std::weak_ptr<View> sourceView_;
    Rect sourceRect_;
    unsigned arrows_ = PopoverArrowDirection::Any;
};

}  // namespace ui
