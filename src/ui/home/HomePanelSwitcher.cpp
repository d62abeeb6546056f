#include "ui/home/HomePanelSwitcher.h"

#include "ui/home/HomeMenuControl.h"
#include "ui/home/Switchable.h"
#include "ui/widgets/ViewTransition.h"

namespace orvanta {

void HomePanelSwitcher::transitioningToChild(const std::shared_ptr<ui::ViewController>& child)
{
    auto switchable = std::dynamic_pointer_cast<Switchable>(child);
    if (!switchable)
        return;
    switchable->setSwitcher(selfAs<HomePanelSwitcher>());
    switchable->setMenuControl(menuControl());
}

bool HomePanelSwitcher::showsPanel(const ui::ViewController& panel) const
{
    if (segueChild())
        return false;
    const auto& children = childViewControllers();
    return !children.empty() && children.front().get() == &panel && panel.parentViewController().get() == this;
}

void HomePanelSwitcher::presentViewController(const std::shared_ptr<ui::ViewController>& controller)
{
    viewTransition_ = ViewTransition::viewTransition();
    controller->setTransitioningDelegate(viewTransition_);
    presentViewController(controller, true);
}

}  // namespace orvanta
