#pragma once

#include "platform/ui/SegueTemplate.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;
class ViewController;

// One scene: how to make its controller, how to build its view and connect the
// controller's outlets (called from the controller's loadView), and its segues.
struct StoryboardScene {
    using MakeController = std::function<std::shared_ptr<ViewController>()>;
    using LoadView = std::function<std::shared_ptr<View>(ViewController& owner)>;

    MakeController makeController;
    LoadView loadView;  // empty: a plain view
    std::vector<SegueTemplate> segues;

    // A scene whose controller is a T made with make_shared and whose view
    // builder gets the T.
    template <class T>
    static StoryboardScene of(std::function<std::shared_ptr<View>(T&)> loadView = {}, std::vector<SegueTemplate> segues = {})
    {
        StoryboardScene scene;
        scene.makeController = [] { return std::make_shared<T>(); };
        if (loadView) {
            scene.loadView = [loadView = std::move(loadView)](ViewController& owner) {
                return loadView(static_cast<T&>(owner));
            };
        }
        scene.segues = std::move(segues);
        return scene;
    }
};

}  // namespace ui
