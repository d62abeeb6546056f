#include "platform/desktop/Frontend.h"

#include "platform/base/FileManager.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/desktop/Inbox.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/SystemPanels.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

std::shared_ptr<ui::AlertController> frontAlert(const ui::Window& window)
{
    return std::dynamic_pointer_cast<ui::AlertController>(window.topViewController());
}

std::shared_ptr<ui::AlertAction> actionOfStyle(const ui::AlertController& alert, ui::AlertActionStyle style)
{
    for (const auto& action : alert.actions()) {
        if (action->style() == style)
            return action;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<ui::Window> Frontend::window() const
{
    return ui::Application::shared().keyWindow();
}

bool Frontend::tapAt(ui::Point point)
{
    auto w = window();
    return w && w->tapAt(point);
}

bool Frontend::swipeAt(ui::Point point, bool left)
{
    auto w = window();
    return w && w->swipeAt(point, left ? ui::SwipeDirection::Left : ui::SwipeDirection::Right);
}

bool Frontend::scrollAt(ui::Point point, double dy)
{
    auto w = window();
    return w && w->scrollAt(point, 0, dy);
}

bool Frontend::pull(const std::shared_ptr<ui::View>& view)
{
    for (auto v = view; v; v = v->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v)) {
            auto refresh = scroll->refreshControl();
            if (!refresh || !refresh->isEnabled())
                return false;
            refresh->pullToRefresh();
            return true;
        }
    }
    return false;
}

bool Frontend::typeText(const std::string& text)
{
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Responder::currentFirstResponder());
    if (!field)
        return false;
    field->insertText(text);
    return true;
}

bool Frontend::pressKey(Key key)
{
    auto w = window();
    auto field = std::dynamic_pointer_cast<ui::TextField>(ui::Responder::currentFirstResponder());
    auto alert = w ? frontAlert(*w) : nullptr;
    switch (key) {
    case Key::Backspace:
        if (!field)
            return false;
        field->deleteBackward();
        return true;
    case Key::Return:
        if (field) {
            field->returnKey();
            return true;
        }
        if (alert && alert->preferredAction())
            return alert->chooseAction(alert->preferredAction());
        return false;
    case Key::Escape:
        if (SystemPanels::shared().cancelFront())
            return true;
        if (alert) {
            if (auto cancel = actionOfStyle(*alert, ui::AlertActionStyle::Cancel))
                return alert->chooseAction(cancel);
        }
        return false;
    }
    return false;
}

std::optional<std::string> Frontend::handIn(const std::string& path, bool* handled)
{
    auto copy = Inbox::copyIn(path);
    if (!copy)
        return std::nullopt;
    bool result = ui::Application::shared().handleOpenUrl(platform::Url::fileURLWithPath(*copy));
    if (handled)
        *handled = result;
    return copy;
}

bool Frontend::openIncomingUrl(const std::string& text)
{
    auto url = platform::Url::parse(text);
    return url && ui::Application::shared().handleOpenUrl(*url);
}

void Frontend::background()
{
    ui::Application::shared().enterBackground();
}

void Frontend::foreground()
{
    ui::Application::shared().enterForeground();
}

void Frontend::resize(ui::Size size)
{
    ui::Application::shared().setScreenSize(size);
    if (auto w = window())
        w->setSize(size);
    if (resizeHandler_)
        resizeHandler_(size);
}

bool Frontend::screenshot(const std::string& path, double scale)
{
    auto w = window();
    if (!w)
        return false;
    SystemPanels::shared().sync();
    auto png = Renderer::render(*w, scale).pngData();
    return png && platform::FileManager::defaultManager().createFileAtPath(path, *png);
}

bool Frontend::isIdle()
{
    return platform::MainQueue::main().isIdle() && ui::Animation::running().empty();
}

}  // namespace desktop
