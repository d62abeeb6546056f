#include "services/google/OAuthAuthorizer.h"

#include "services/auth/OAuthSession.h"

namespace services::google {

OAuthAuthorizer::OAuthAuthorizer(std::shared_ptr<auth::OAuthSession> session)
    : session_(std::move(session))
{
}

void OAuthAuthorizer::accessToken(TokenCompletion completion)
{
    session_->accessToken(std::move(completion));
}

bool OAuthAuthorizer::canAuthorize()
{
    return session_->isSignedIn();
}

void OAuthAuthorizer::invalidateAccessToken()
{
    session_->invalidateAccessToken();
}

void OAuthAuthorizer::invalidateAccessToken(const std::string& refusedToken)
{
    session_->invalidateAccessToken(refusedToken);
}

}  // namespace services::google
