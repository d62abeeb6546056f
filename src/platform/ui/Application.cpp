#include "platform/ui/Application.h"

#include "platform/base/Url.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/RecordingUrlOpener.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

Application& Application::shared()
{
    static Application application;
    return application;
}

Application::Application() : opener_(std::make_shared<RecordingUrlOpener>()) {}

bool Application::launch(const LaunchOptions& options)
{
    if (!mainStoryboard_.empty() && delegate_) {
        auto window = std::make_shared<Window>(Rect(Point{}, screenSize_));
        window->setRootViewController(Storyboard::storyboardWithName(mainStoryboard_)->instantiateInitialViewController());
        delegate_->setWindow(window);
    }
    state_ = State::Inactive;
    bool result = delegate_ ? delegate_->didFinishLaunchingWithOptions(*this, options) : true;
    if (delegate_) {
        if (auto window = delegate_->window(); window && !window->isVisible())
            window->makeKeyAndVisible();
    }
    state_ = State::Active;
    if (delegate_)
        delegate_->didBecomeActive(*this);
    return result;
}

bool Application::handleOpenUrl(const platform::Url& url, const OpenUrlOptions& options)
{
    return delegate_ ? delegate_->openURL(*this, url, options) : false;
}

void Application::enterBackground()
{
    if (state_ == State::Background)
        return;
    state_ = State::Inactive;
    if (delegate_)
        delegate_->willResignActive(*this);
    state_ = State::Background;
    if (delegate_)
        delegate_->didEnterBackground(*this);
    // The process may be ended at any time from here on.
    platform::UserDefaults::standardUserDefaults().synchronizeIfChanged();
}

void Application::enterForeground()
{
    if (state_ != State::Background)
        return;
    state_ = State::Inactive;
    if (delegate_)
        delegate_->willEnterForeground(*this);
    state_ = State::Active;
    if (delegate_)
        delegate_->didBecomeActive(*this);
}

void Application::terminate()
{
    if (delegate_)
        delegate_->willTerminate(*this);
    state_ = State::NotRunning;
    platform::UserDefaults::standardUserDefaults().synchronizeIfChanged();
}

void Application::receiveMemoryWarning()
{
    if (delegate_)
        delegate_->didReceiveMemoryWarning(*this);
    if (keyWindow_ && keyWindow_->rootViewController())
        keyWindow_->rootViewController()->forwardMemoryWarning();
}

bool Application::canOpenURL(const platform::Url& url) const
{
    return opener_ && opener_->canOpenURL(url);
}

void Application::openURL(const platform::Url& url, UrlOpener::Completion completion)
{
    opener_->openURL(url, std::move(completion));
}

void Application::reset()
{
    delegate_.reset();
    keyWindow_.reset();
    opener_ = std::make_shared<RecordingUrlOpener>();
    state_ = State::NotRunning;
    screenSize_ = {1024, 768};
    screenScale_ = 1.0;
    mainStoryboard_.clear();
}

}  // namespace ui
