#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class View;
class ViewController;
}

namespace services::helpdesk {

// The few building blocks the help desk's screens share: a white root that
// fills its container, labels, buttons, and the notice at the top of each
// screen that says what the screen can and cannot do from this computer.
class HelpDeskLayout {
public:
    static constexpr double Width = 1024;
    static constexpr double Height = 768;
    static constexpr double Margin = 24;

    static std::shared_ptr<ui::View> root();
    static std::shared_ptr<ui::Label> label(const std::string& text, ui::Rect frame, double fontSize = 17,
        bool bold = false);
    static std::shared_ptr<ui::Button> button(const std::string& title, ui::Rect frame, const std::string& identifier);
    // "Back" at the top left: pops the owner off its navigation stack, since the
    // toolkit draws no navigation bar.
    static std::shared_ptr<ui::Button> backButton(ui::ViewController& owner);
    // What Back does: pops the owner when it is the top of its navigation
    // stack; false otherwise.
    static bool goBack(ui::ViewController& owner);
    // A two-line notice across the top; identifier "helpDeskNotice".
    static std::shared_ptr<ui::Label> notice(const std::string& text, double y);

    // The notices, through the string table.
    static std::string notConfiguredText();
};

}  // namespace services::helpdesk
