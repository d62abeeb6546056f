#pragma once

#include <functional>

namespace platform {
class Url;
}

namespace ui {

// Hands a URL to another program (the browser, a mail client). The desktop
// plugs in the real one; the default records.
class UrlOpener {
public:
    using Completion = std::function<void(bool success)>;
    virtual ~UrlOpener() = default;
    virtual bool canOpenURL(const platform::Url& url) = 0;
    // The completion runs once, on the main queue, after the call returns.
    virtual void openURL(const platform::Url& url, Completion completion) = 0;
};

}  // namespace ui
