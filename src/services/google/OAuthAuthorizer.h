#pragma once

#include "services/google/Authorizer.h"

#include <memory>

namespace services::auth {
class OAuthSession;
}

namespace services::google {

// An authorizer whose tokens come from a signed-in OAuth session, refreshed
// by the session as they expire.
class OAuthAuthorizer final : public Authorizer {
public:
    explicit OAuthAuthorizer(std::shared_ptr<auth::OAuthSession> session);

    void accessToken(TokenCompletion completion) override;
    void invalidateAccessToken() override;
    void invalidateAccessToken(const std::string& refusedToken) override;
    // Not once the service has refused the refresh token, which signs the session out.
    bool canAuthorize() override;

private:
    std::shared_ptr<auth::OAuthSession> session_;
};

}  // namespace services::google
