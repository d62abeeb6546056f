#pragma once

namespace desktop {

// The desktop's own panels for the toolkit's system services (the open-in and
// options menus, the share sheet's activities, the print panel), kept on
// screen as ordinary views of the key window while the toolkit shows them, so
// that they are drawn, hit and found by automation like everything else.
class SystemPanels {
public:
    static SystemPanels& shared();

    // Brings the panels in line with what the toolkit shows now.
    void sync();
    // Escape: closes the front-most panel as a cancel; false when none is shown.
    bool cancelFront();
};

}  // namespace desktop
