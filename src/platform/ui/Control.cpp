/*
 * Implements target-action dispatch for controls. Each target is kept with an event bitmask, and
 * sendActionsForControlEvents runs every action whose mask shares a bit with the events sent. A
 * tap on an enabled control sends TouchDown, then TouchUpInside together with
 * PrimaryActionTriggered.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

void Control::addTarget(Action action, unsigned events)
{
    targets_.push_back({std::move(action), events});
}

void Control::removeTargets(unsigned events)
{
    // Clears only the given bits, then drops targets left with none, so a target registered for
    // several events survives a partial removal.
    for (auto& t : targets_)
        t.events &= ~events;
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
        targets_.end());
}

bool Control::hasTargets(unsigned events) const
{
    return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return t.events & events; });
}

void Control::sendActionsForControlEvents(unsigned events)
{
    // Holding self and iterating a copy let an action remove targets or release the control
    // mid-loop.
    auto keepAlive = shared_from_this();
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.events & events)
            t.action(*this);
    }
}

unsigned Control::state() const
{
    unsigned s = ControlState::Normal;
    if (highlighted_)
        s |= ControlState::Highlighted;
    if (!enabled_)
        s |= ControlState::Disabled;
    if (selected_)
        s |= ControlState::Selected;
    return s;
}

bool Control::handleTap(Point)
{
    // A disabled control still consumes the tap but sends nothing.
    if (!enabled_)
        return true;
    sendActionsForControlEvents(ControlEvents::TouchDown);
    sendActionsForControlEvents(ControlEvents::TouchUpInside | ControlEvents::PrimaryActionTriggered);
    return true;
}

}  // namespace ui
