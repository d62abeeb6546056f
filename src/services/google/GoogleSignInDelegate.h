#pragma once

#include "platform/base/Error.h"

#include <memory>
#include <optional>

namespace services::google {

class GoogleUser;

// Told how a sign-in ended. Called on the main queue, after the call that
// started the sign-in has returned.
class GoogleSignInDelegate {
public:
    virtual ~GoogleSignInDelegate() = default;

    // Exactly one of the two is set: the user on success, the error otherwise.
    virtual void didSignInForUser(std::shared_ptr<GoogleUser> user, std::optional<platform::Error> error) = 0;
    virtual void didDisconnectWithUser(std::shared_ptr<GoogleUser> user, std::optional<platform::Error> error) = 0;
};

}  // namespace services::google
