/*
 * Implements a gesture recognizer that, when enabled, stores the gesture's window location and
 * runs each action with state Ended. Afterwards it returns to Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action)
{
    actions_.push_back(std::move(action));
}

void GestureRecognizer::removeAllTargets()
{
    actions_.clear();
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // A null view gives the stored location unchanged; any other view gets it converted into that
    // view's coordinates.
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

void GestureRecognizer::recognize(Point locationInWindow)
{
    if (!enabled_)
        return;
    // Holding self and iterating a copy let an action remove targets or drop the recognizer
    // mid-loop.
    auto keepAlive = shared_from_this();
    location_ = locationInWindow;
    state_ = State::Ended;
    auto actions = actions_;
    for (auto& action : actions)
        action(*this);
    state_ = State::Possible;
}

}  // namespace ui
