#pragma once

#include "platform/base/Error.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ViewController;
}

namespace orvanta {

class AppFile;

using AuthenticateCompletion = std::function<void(std::optional<platform::Error> error)>;

// The operations that belong to a storage kind rather than to one of its files.
// There is one factory per kind; storage places and files lead to it.
class AppFileFactory {
public:
    virtual ~AppFileFactory() = default;

    // A new object for the top folder of the storage.
    virtual std::shared_ptr<AppFile> root() = 0;
    // Signs the user in; the completion runs once, on the main queue, with
    // nothing when signed in.
    virtual void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) = 0;
    virtual void logOut() = 0;
};

}  // namespace orvanta
