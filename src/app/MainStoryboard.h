#pragma once

namespace orvanta {

// The storyboards the application is built from. "home" is the main one: its
// initial scene is the window's root screen.
class MainStoryboard {
public:
    static constexpr const char* Name = "home";

    static void registerStoryboards();
};

}  // namespace orvanta
