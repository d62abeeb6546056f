#pragma once

#include <memory>

namespace ui {
class View;
}

namespace orvanta {

class PreviewViewController;

// The preview's scene: builds its views, connects the outlets and the seven
// buttons, and places everything for the width class. A regular width shows
// the tablet buttons in the top bar; a compact width shows copy, rename and
// delete in the top bar and the phone buttons in a bar at the bottom.
class PreviewScene {
public:
    static std::shared_ptr<ui::View> loadView(PreviewViewController& owner);
    // Frames of everything but the page strip, which the preview sizes itself.
    static void layout(PreviewViewController& owner, bool compact);
};

}  // namespace orvanta
