#pragma once

#include "platform/base/Error.h"

#include <memory>
#include <optional>

namespace ui {
class ViewController;
}

namespace services::google {

// Shows and hides the sign-in client's own screens for it.
class GoogleSignInUIDelegate {
public:
    virtual ~GoogleSignInUIDelegate() = default;

    virtual void signInWillDispatch(std::optional<platform::Error> error) = 0;
    virtual void presentViewController(std::shared_ptr<ui::ViewController> viewController) = 0;
    virtual void dismissViewController(std::shared_ptr<ui::ViewController> viewController) = 0;
};

}  // namespace services::google
