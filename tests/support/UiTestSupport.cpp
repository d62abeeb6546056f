#include "support/UiTestSupport.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <functional>

namespace orvanta::test {

namespace {

std::shared_ptr<ui::View> findFirst(const std::shared_ptr<ui::View>& view,
    const std::function<bool(const ui::View&)>& matches)
{
    if (matches(*view))
        return view;
    for (const auto& sub : view->subviews()) {
        if (auto found = findFirst(sub, matches))
            return found;
    }
    return nullptr;
}

}  // namespace

UiTestSupport::UiTestSupport(ui::Size windowSize)
{
    ui::Application::shared().reset();
    ui::Animation::clearHistory();
    window_ = std::make_shared<ui::Window>(ui::Rect(ui::Point{}, windowSize));
}

UiTestSupport::~UiTestSupport()
{
    ui::Application::shared().reset();
}

void UiTestSupport::show(const std::shared_ptr<ui::ViewController>& root)
{
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    runUntilIdle();
}

void UiTestSupport::runUntilIdle()
{
    platform::MainQueue::main().runUntilIdle();
    window_->layoutIfNeeded();
}

void UiTestSupport::advance(double seconds)
{
    platform::MainQueue::main().advance(seconds);
    runUntilIdle();
}

bool UiTestSupport::tap(const std::shared_ptr<ui::View>& view)
{
    if (!view)
        return false;
    window_->layoutIfNeeded();
    auto b = view->bounds();
    auto point = view->convertPointToView(b.center(), nullptr);
    return window_->tapAt(point);
}

std::shared_ptr<ui::AlertController> UiTestSupport::presentedAlert() const
{
    auto top = window_->topViewController();
    return std::dynamic_pointer_cast<ui::AlertController>(top);
}

bool UiTestSupport::chooseAlertAction(const std::string& title)
{
    auto alert = presentedAlert();
    if (!alert)
        return false;
    auto action = alert->actionWithTitle(title);
    if (!action || !alert->chooseAction(action))
        return false;
    advance(ui::ViewController::modalTransitionDuration);
    return true;
}

std::shared_ptr<ui::View> UiTestSupport::findView(const std::string& accessibilityIdentifier) const
{
    return findFirst(window_, [&](const ui::View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; });
}

std::shared_ptr<ui::View> UiTestSupport::findViewByLabel(const std::string& label) const
{
    return findFirst(window_, [&](const ui::View& v) {
        if (v.accessibilityLabel() == label)
            return true;
        auto* button = dynamic_cast<const ui::Button*>(&v);
        return button && button->currentTitle() == label;
    });
}

}  // namespace orvanta::test
