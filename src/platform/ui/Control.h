#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

namespace ControlEvents {
constexpr unsigned TouchDown = 1u << 0;
constexpr unsigned TouchUpInside = 1u << 6;
constexpr unsigned ValueChanged = 1u << 12;
constexpr unsigned PrimaryActionTriggered = 1u << 13;
constexpr unsigned EditingDidBegin = 1u << 16;
constexpr unsigned EditingChanged = 1u << 17;
constexpr unsigned EditingDidEnd = 1u << 18;
constexpr unsigned EditingDidEndOnExit = 1u << 19;
}  // namespace ControlEvents

namespace ControlState {
constexpr unsigned Normal = 0;
constexpr unsigned Highlighted = 1;
constexpr unsigned Disabled = 2;
constexpr unsigned Selected = 4;
}  // namespace ControlState

// A view that sends actions for events. Actions run in the order they were
// added and should hold their target weakly. A tap on an enabled control sends
// TouchUpInside.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    std::string className() const override { return "Control"; }

    void addTarget(Action action, unsigned events);
    void removeTargets(unsigned events);
    bool hasTargets(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    unsigned state() const;

    bool handleTap(Point point) override;

private:
    struct Target {
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
