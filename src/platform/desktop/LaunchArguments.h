#pragma once

#include "platform/ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The program's command line:
//   orvanta [--headless] [--automation] [--size WxH] [--home DIR] [FILE...]
struct LaunchArguments {
    bool headless = false;
    bool automation = false;
    bool help = false;
    ui::Size size{1024, 768};
    std::optional<std::string> home;
    // Absolute paths.
    std::vector<std::string> files;

    // Nothing, with the reason in error, when the line cannot be read.
    static std::optional<LaunchArguments> parse(int argc, const char* const* argv, std::string& error);
    static std::string usage();
};

}  // namespace desktop
