#include "platform/ui/StoryboardSegue.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

StoryboardSegue::StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
    std::shared_ptr<ViewController> destination, SegueTemplate segueTemplate)
    : identifier_(std::move(identifier))
    , source_(std::move(source))
    , destination_(std::move(destination))
    , template_(std::move(segueTemplate))
{
}

void StoryboardSegue::perform()
{
    switch (template_.kind) {
    case SegueKind::Show:
        if (auto nav = source_->navigationController()) {
            nav->pushViewController(destination_, true);
            return;
        }
        source_->presentViewController(destination_, true);
        return;
    case SegueKind::Present:
        source_->presentViewController(destination_, true);
        return;
    case SegueKind::PresentPopover: {
        destination_->setModalPresentationStyle(ModalPresentationStyle::Popover);
        auto anchor = source_->view();
        destination_->popoverPresentationController()->setSourceView(anchor);
        destination_->popoverPresentationController()->setSourceRect(anchor->bounds());
        source_->presentViewController(destination_, true);
        return;
    }
    case SegueKind::Embed: {
        auto container = template_.containerView ? template_.containerView(*source_) : source_->viewIfLoaded();
        if (!container)
            return;
        source_->addChildViewController(destination_);
        auto childView = destination_->view();
        childView->setFrame(container->bounds());
        childView->setAutoresizingMask(Autoresizing::FlexibleSize);
        container->addSubview(childView);
        destination_->didMoveToParentViewController(source_);
        return;
    }
    case SegueKind::Custom:
        if (template_.perform)
            template_.perform(*this);
        return;
    case SegueKind::Unwind:
        return;
    }
}

}  // namespace ui
