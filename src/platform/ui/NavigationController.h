#pragma once

#include "platform/ui/ViewController.h"

#include <vector>

namespace ui {

// A stack of controllers; only the top one's view is shown. Pushing and
// popping animate for transitionDuration when asked to; the covered controller
// stays a child without a view in the hierarchy.
class NavigationController : public ViewController {
public:
    static constexpr double transitionDuration = 0.3;

    NavigationController() = default;
    static std::shared_ptr<NavigationController> withRoot(const std::shared_ptr<ViewController>& root);

    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    std::shared_ptr<ViewController> topViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

    void viewDidLoad() override;

private:
    void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to, bool animated,
        const std::vector<std::shared_ptr<ViewController>>& leaving, bool push);
};

}  // namespace ui
