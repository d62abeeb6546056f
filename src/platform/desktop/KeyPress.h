#pragma once

#include "platform/ui/Responder.h"

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class Key { Return, Space, Tab, Backspace, Delete, Escape, Left, Right, Up, Down, Home, End, PageUp, PageDown };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool operator==(const KeyModifiers&) const = default;
};

// One press of a key with its modifiers, as the window's keyboard and the
// automation's "key" command give it: a key that edits or moves, or an edit
// command (Ctrl+A, C, X, V), or a zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+0).
struct KeyPress {
    std::optional<Key> key;
    std::optional<ui::EditAction> editAction;
    // Ctrl+Plus, Ctrl+Minus, Ctrl+0.
    std::optional<ui::ZoomChange> zoom;
    KeyModifiers modifiers;

    // Names such as "Return", "Left", "Shift+End" or "Ctrl+A": modifiers
    // first, each followed by '+'. Nothing for a name it does not know.
    static std::optional<KeyPress> fromName(std::string_view name);
    static const char* knownNames();
};

}  // namespace desktop
