#include "platform/desktop/KeyPress.h"

#include <array>
#include <utility>

namespace desktop {

namespace {

constexpr std::array<std::pair<std::string_view, Key>, 14> kKeys {{
    {"Return", Key::Return}, {"Space", Key::Space}, {"Tab", Key::Tab}, {"Backspace", Key::Backspace}, {"Delete", Key::Delete},
    {"Escape", Key::Escape}, {"Left", Key::Left}, {"Right", Key::Right}, {"Up", Key::Up}, {"Down", Key::Down},
    {"Home", Key::Home}, {"End", Key::End}, {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
}};

constexpr std::array<std::pair<std::string_view, ui::EditAction>, 5> kEditLetters {{
    {"A", ui::EditAction::SelectAll}, {"C", ui::EditAction::Copy}, {"X", ui::EditAction::Cut},
    {"V", ui::EditAction::Paste}, {"Z", ui::EditAction::Undo},
}};

constexpr std::array<std::pair<std::string_view, ui::ZoomChange>, 3> kZoomKeys {{
    {"Plus", ui::ZoomChange::In}, {"Minus", ui::ZoomChange::Out}, {"0", ui::ZoomChange::Reset},
}};

}  // namespace

std::optional<KeyPress> KeyPress::fromName(std::string_view name)
{
    KeyPress press;
    for (;;) {
        if (name.starts_with("Shift+") && !press.modifiers.shift) {
            press.modifiers.shift = true;
            name.remove_prefix(6);
        } else if (name.starts_with("Ctrl+") && !press.modifiers.control) {
            press.modifiers.control = true;
            name.remove_prefix(5);
        } else {
            break;
        }
    }
    for (const auto& [keyName, key] : kKeys) {
        if (name == keyName) {
            press.key = key;
            return press;
        }
    }
    if (press.modifiers == KeyModifiers{false, true}) {
        for (const auto& [letter, action] : kEditLetters) {
            if (name == letter) {
                press.editAction = action;
                return press;
            }
        }
        for (const auto& [keyName, change] : kZoomKeys) {
            if (name == keyName) {
                press.zoom = change;
                return press;
            }
        }
    }
    return std::nullopt;
}

const char* KeyPress::knownNames()
{
    return "Return, Space, Tab, Backspace, Delete, Escape, Left, Right, Up, Down, Home, End, PageUp, PageDown (each with "
           "Shift+ or Ctrl+), "
           "Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Plus, Ctrl+Minus or Ctrl+0";
}

}  // namespace desktop
