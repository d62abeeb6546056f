#include "ui/home/ContainerViewController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"

namespace orvanta {

void ContainerViewController::requestSegue(const std::string& identifier)
{
    if (requestedSegue_ == identifier)
        return;
    performSegueWithIdentifier(identifier, ui::Sender{});
}

void ContainerViewController::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    requestedSegue_ = segue.identifier();
    segueChild_ = segue.destinationViewController();
    requestedChild_ = nullptr;
    if (!busy_)
        transitionToChild(segueChild_);
}

void ContainerViewController::requestChild(const std::shared_ptr<ui::ViewController>& child)
{
    requestedSegue_ = std::nullopt;
    segueChild_ = nullptr;
    requestedChild_ = child;
    if (!busy_)
        pushChild(child);
}

void ContainerViewController::backToLastSegue()
{
    if (!pushedChild_)
        return;
    // Popping in the middle of the push's cross-dissolve would let its end take
    // the covered panel's view out again and re-parent the popped child, so the
    // pop waits for that end instead.
    if (busy_) {
        backPending_ = true;
        return;
    }
    popChild();
    pushedChild_ = nullptr;
}

void ContainerViewController::transitioningToChild(const std::shared_ptr<ui::ViewController>&) {}

ui::Rect ContainerViewController::childFrame()
{
    return ui::Rect(ui::Point{}, view()->frame().size);
}

void ContainerViewController::transitionToChild(std::shared_ptr<ui::ViewController> child)
{
    segueChild_ = nullptr;
    busy_ = true;
    if (pushedChild_) {
        popChild();
        pushedChild_ = nullptr;
    }
    transitioningToChild(child);

    if (childViewControllers().empty()) {
        addChildViewController(child);
        child->view()->setFrame(childFrame());
        view()->addSubview(child->view());
        child->didMoveToParentViewController(self());
        busy_ = false;
        return;
    }

    auto old = childViewControllers().front();
    old->willMoveToParentViewController(nullptr);
    child->view()->setFrame(childFrame());
    addChildViewController(child);
    transitionFromViewController(old, child, switchDuration, ui::AnimationOptions::TransitionCrossDissolve, {},
        [weak = std::weak_ptr<ContainerViewController>(selfAs<ContainerViewController>()), old, child](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            old->removeFromParentViewController();
            child->didMoveToParentViewController(self);
            self->busy_ = false;
            self->serveWaitingRequest();
        });
}

void ContainerViewController::pushChild(std::shared_ptr<ui::ViewController> child)
{
    // Two selections in quick succession: the earlier child goes first, so that
    // the new one always covers the panel and never another pushed child.
    if (pushedChild_) {
        popChild();
        pushedChild_ = nullptr;
    }
    busy_ = true;
    requestedChild_ = nullptr;
    pushedChild_ = child;
    transitioningToChild(child);
    coveredChild_ = childViewControllers().front();

    child->view()->setFrame(childFrame());
    addChildViewController(child);
    transitionFromViewController(coveredChild_, child, switchDuration, ui::AnimationOptions::TransitionCrossDissolve, {},
        [weak = std::weak_ptr<ContainerViewController>(selfAs<ContainerViewController>()), child](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            child->didMoveToParentViewController(self);
            self->busy_ = false;
            if (self->backPending_) {
                self->backPending_ = false;
                self->backToLastSegue();
            }
            self->serveWaitingRequest();
        });
}

void ContainerViewController::popChild()
{
    backPending_ = false;
    pushedChild_->willMoveToParentViewController(nullptr);
    if (auto pushedView = pushedChild_->viewIfLoaded())
        pushedView->removeFromSuperview();
    coveredChild_->view()->setFrame(childFrame());
    view()->addSubview(coveredChild_->view());
    pushedChild_->removeFromParentViewController();
    pushedChild_ = nullptr;
    coveredChild_ = nullptr;
}

void ContainerViewController::serveWaitingRequest()
{
    if (segueChild_)
        transitionToChild(segueChild_);
    else if (requestedChild_)
        pushChild(requestedChild_);
}

}  // namespace orvanta
