#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

class StoryboardSegue;
class View;
class ViewController;

enum class SegueKind {
    Show,            // push on the source's navigation controller, else present
    Present,         // modal presentation, animated
    PresentPopover,  // presentation as a popover anchored on the source's view
    Embed,           // a child in a container view, while the source's view loads
    Custom,          // runs perform, which may do nothing
    Unwind,          // back to the controller that takes unwindAction
};

// A segue as a storyboard scene declares it.
struct SegueTemplate {
    std::string identifier;
    SegueKind kind = SegueKind::Custom;
    // The destination's scene identifier in the same storyboard.
    std::string destination;
    // Embed: the view that holds the child; the source's root view when empty.
    std::function<std::shared_ptr<View>(ViewController& source)> containerView;
    // Custom: what performing does.
    std::function<void(StoryboardSegue& segue)> perform;
    // Unwind: the action searched for.
    std::string unwindAction;
};

}  // namespace ui
