#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace desktop {

class Frontend;

// The program's one window (SDL2): shows the key window's view tree, drawn at
// the display's pixel density, and turns mouse, touchpad, keyboard and window
// events into what a person does to the application.
class SdlDisplay {
public:
    explicit SdlDisplay(Frontend& frontend);
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // False, with the reason in error, when there is no display.
    bool open(ui::Size size, std::string& error);
    void present();
    // Waits up to timeout seconds for events and handles every pending one.
    // False once the window was closed.
    bool handleEvents(double timeout);
    void resize(ui::Size size);
    // Thread-safe: ends a wait in handleEvents.
    static void wake();
    // Whether what is shown moves by itself (a spinner), so it is drawn again soon.
    bool hasMovingContent() const { return moving_; }

private:
    struct State;
    void handleEvent(const void* event);

    Frontend& frontend_;
    std::unique_ptr<State> state_;
    bool moving_ = false;
};

}  // namespace desktop
