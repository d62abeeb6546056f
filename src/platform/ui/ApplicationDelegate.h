#pragma once

#include <map>
#include <memory>
#include <string>

namespace platform {
class Url;
}

namespace ui {

class Application;
class Window;

using LaunchOptions = std::map<std::string, std::string>;
using OpenUrlOptions = std::map<std::string, std::string>;

// The application's delegate: launch, incoming URLs and the life-cycle events.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunchingWithOptions(Application& application, const LaunchOptions& options)
    {
        (void)application, (void)options;
        return true;
    }
    virtual bool openURL(Application& application, const platform::Url& url, const OpenUrlOptions& options)
    {
        (void)application, (void)url, (void)options;
        return false;
    }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}

    // The window made from the main storyboard, handed over before launch.
    virtual std::shared_ptr<Window> window() const { return window_; }
    virtual void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }

private:
    std::shared_ptr<Window> window_;
};

}  // namespace ui
