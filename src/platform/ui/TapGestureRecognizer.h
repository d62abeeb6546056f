#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }

private:
    int taps_ = 1;
};

}  // namespace ui
