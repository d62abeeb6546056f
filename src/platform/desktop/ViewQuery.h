#pragma once

#include "platform/ui/Geometry.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class Window;
}  // namespace ui

namespace desktop {

// Finds views the way a person sees them: by accessibility identifier or by
// the text they show, front-most first; and describes the tree for automation.
class ViewQuery {
public:
    struct Target {
        std::optional<std::string> identifier;
        std::optional<std::string> label;
    };

    // {"class","id","label","frame","hidden","enabled","selected","children"}
    // with frames in window coordinates.
    static nlohmann::json describe(ui::Window& window);

    // The text a person reads on the view: its accessibility label, a label's
    // text, a button's title, a field's text (its placeholder while empty), a
    // cell's visible labels.
    static std::string labelOf(const ui::View& view);

    // The front-most view that matches and can be seen (not hidden, not fully
    // transparent, not clipped away), or null.
    static std::shared_ptr<ui::View> find(ui::Window& window, const Target& target);

    // The middle of the part of the view that can be seen, in window coordinates.
    static std::optional<ui::Point> visibleCenter(const ui::View& view);
};

}  // namespace desktop
