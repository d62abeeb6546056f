#include "platform/ui/NavigationController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

std::shared_ptr<NavigationController> NavigationController::withRoot(const std::shared_ptr<ViewController>& root)
{
    auto nav = std::make_shared<NavigationController>();
    nav->addChildViewController(root);
    root->didMoveToParentViewController(nav);
    return nav;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

void NavigationController::viewDidLoad()
{
    if (auto top = topViewController()) {
        auto v = top->view();
        v->setFrame(view()->bounds());
        v->setAutoresizingMask(Autoresizing::FlexibleSize);
        view()->addSubview(v);
    }
}

void NavigationController::show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
    bool animated, const std::vector<std::shared_ptr<ViewController>>& leaving, bool push)
{
    if (!isViewLoaded()) {
        for (const auto& c : leaving)
            c->removeFromParentViewController();
        return;
    }
    bool visible = appearanceState() == AppearanceState::Appeared;
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    auto container = view();
    auto toView = to->view();
    toView->setAutoresizingMask(Autoresizing::FlexibleSize);
    Rect bounds = container->bounds();
    auto finish = [self = selfAs<NavigationController>(), from, to, visible, leaving](bool) {
        if (from && from->viewIfLoaded())
            from->viewIfLoaded()->removeFromSuperview();
        for (const auto& c : leaving)
            c->removeFromParentViewController();
        if (visible) {
            if (from)
                from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
    };
    if (push)
        container->addSubview(toView);
    else if (from && from->viewIfLoaded())
        container->insertSubviewBelow(toView, from->viewIfLoaded());
    else
        container->addSubview(toView);
    if (!animated) {
        toView->setFrame(bounds);
        finish(true);
        return;
    }
    toView->setFrame(push ? bounds.offsetBy(bounds.width(), 0) : bounds);
    Animation::run(push ? "push" : "pop", transitionDuration, AnimationOptions::None, [&] {
        toView->setFrame(bounds);
        if (!push && from && from->viewIfLoaded())
            from->viewIfLoaded()->setFrame(bounds.offsetBy(bounds.width(), 0));
    }, finish);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    if (!controller)
        return;
    auto from = topViewController();
    addChildViewController(controller);
    show(from, controller, animated && from, {}, true);
    controller->didMoveToParentViewController(selfAs<NavigationController>());
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    const auto& stack = childViewControllers();
    if (stack.size() < 2)
        return nullptr;
    auto top = stack.back();
    auto below = stack[stack.size() - 2];
    top->willMoveToParentViewController(nullptr);
    show(top, below, animated, {top}, false);
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated)
{
    auto stack = childViewControllers();
    auto it = std::find(stack.begin(), stack.end(), controller);
    if (it == stack.end() || it + 1 == stack.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> leaving(it + 1, stack.end());
    for (const auto& c : leaving)
        c->willMoveToParentViewController(nullptr);
    show(stack.back(), controller, animated, leaving, false);
    return leaving;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    const auto& stack = childViewControllers();
    if (stack.empty())
        return {};
    return popToViewController(stack.front(), animated);
}

}  // namespace ui
