#pragma once

#include "platform/base/Error.h"

#include <functional>
#include <optional>
#include <string>

namespace services::google {

// What signs the Drive service's requests for a signed-in user: it gives the
// bearer token each request carries. The base gives none, so requests go out
// unsigned and the service turns them down.
class Authorizer {
public:
    using TokenCompletion = std::function<void(std::optional<std::string> accessToken, std::optional<platform::Error>)>;

    virtual ~Authorizer() = default;

    // Runs the completion exactly once, on the main queue, after the call returns.
    virtual void accessToken(TokenCompletion completion);
    // The service refused the last token: the next one is fetched afresh.
    virtual void invalidateAccessToken() { }
    // The same, unless the token has been replaced since that one was given.
    virtual void invalidateAccessToken(const std::string& refusedToken)
    {
        (void)refusedToken;
        invalidateAccessToken();
    }
    // Whether it still holds a sign-in to give tokens from.
    virtual bool canAuthorize() { return true; }
};

}  // namespace services::google
