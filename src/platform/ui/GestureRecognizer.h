#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

// Target-action gesture recognition. The toolkit does not track touches: the
// input side (tests, the desktop front-end) decides that a gesture happened and
// calls recognize() on the recogniser it found, usually through Window.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer& recognizer)>;
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };

    virtual ~GestureRecognizer();
    virtual std::string className() const { return "GestureRecognizer"; }

    // Actions should hold their target weakly.
    void addTarget(Action action);
    void removeAllTargets();

    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    State state() const { return state_; }

    // Where the gesture happened, in the given view's coordinates (window
    // coordinates when view is null).
    Point locationInView(const View* view) const;

    // The gesture ended at a point in window coordinates: the state becomes
    // Ended, the actions run in the order they were added, then it is Possible
    // again. Nothing happens when disabled.
    void recognize(Point locationInWindow);

private:
    friend class View;
    std::weak_ptr<View> view_;
    std::vector<Action> actions_;
    bool enabled_ = true;
    State state_ = State::Possible;
    Point location_;
};

}  // namespace ui
