#pragma once

namespace desktop {

// Plugs the desktop's services into the toolkit: links through xdg-open, the
// open-in menus through the applications' desktop entries, and, with a
// window, the general pasteboard through the desktop clipboard.
class DesktopServices {
public:
    static void install(bool withDisplay);
};

}  // namespace desktop
