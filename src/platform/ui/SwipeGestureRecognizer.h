#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Direction bits; a recogniser may accept several.
namespace SwipeDirection {
constexpr unsigned Right = 1;
constexpr unsigned Left = 2;
constexpr unsigned Up = 4;
constexpr unsigned Down = 8;
}  // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "SwipeGestureRecognizer"; }
    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }

private:
    unsigned direction_ = SwipeDirection::Right;
};

}  // namespace ui
