#pragma once

namespace orvanta {

// The frame of a home panel outside compact width; in compact width a panel
// fills its place without one.
constexpr double HomePanelCornerRadius = 20;
constexpr double HomePanelBorderWidth = 2;

}  // namespace orvanta
