#pragma once

namespace orvanta {

// The owner of the side menu, which the panels' menu buttons open.
class HomeMenuControl {
public:
    virtual ~HomeMenuControl() = default;

    virtual void menuIn() = 0;
    virtual void menuOut() = 0;
};

}  // namespace orvanta
