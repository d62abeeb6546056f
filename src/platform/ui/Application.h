#pragma once

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UrlOpener.h"

#include <memory>
#include <string>

namespace ui {

class Window;

// The one application object. The front-end (or a test) sends it the launch,
// the incoming URLs and the life-cycle events; it passes them to its delegate.
class Application {
public:
    enum class State { NotRunning, Active, Inactive, Background };

    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
    State applicationState() const { return state_; }

    // The size a window made at launch gets (a tablet's by default).
    Size screenSize() const { return screenSize_; }
    void setScreenSize(Size size) { screenSize_ = size; }
    // Device pixels per point of the screen the windows show on.
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale) { screenScale_ = scale > 0 ? scale : 1.0; }
    // When set, launch makes a window with the storyboard's initial controller
    // as root and hands it to the delegate before it launches.
    void setMainStoryboardName(std::string name) { mainStoryboard_ = std::move(name); }

    // Launch: the window from the main storyboard, didFinishLaunchingWithOptions,
    // then the delegate's window is made key and visible, then didBecomeActive.
    bool launch(const LaunchOptions& options = {});
    bool handleOpenUrl(const platform::Url& url, const OpenUrlOptions& options = {});
    // willResignActive then didEnterBackground.
    void enterBackground();
    // willEnterForeground then didBecomeActive.
    void enterForeground();
    void terminate();
    // The delegate, then every controller of the key window's tree.
    void receiveMemoryWarning();

    void setUrlOpener(std::shared_ptr<UrlOpener> opener) { opener_ = std::move(opener); }
    std::shared_ptr<UrlOpener> urlOpener() const { return opener_; }
    bool canOpenURL(const platform::Url& url) const;
    void openURL(const platform::Url& url, UrlOpener::Completion completion = {});

    // Back to a fresh application: no delegate, no window, a recording opener.
    void reset();

private:
    friend class Window;
    Application();
    void setKeyWindow(std::shared_ptr<Window> window) { keyWindow_ = std::move(window); }

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Window> keyWindow_;
    std::shared_ptr<UrlOpener> opener_;
    State state_ = State::NotRunning;
    Size screenSize_{1024, 768};
    double screenScale_ = 1.0;
    std::string mainStoryboard_;
};

}  // namespace ui
