#include "services/dropbox/DropboxClient.h"

#include "platform/base/Url.h"
#include "services/ServiceSettings.h"

namespace services::dropbox {

DropboxClient& DropboxClient::shared()
{
    static DropboxClient client;
    return client;
}

void DropboxClient::setupWithAppKey(const std::string& appKey)
{
    appKey_ = appKey;
    setUp_ = true;
}

bool DropboxClient::isConfigured() const
{
    return setUp_ && ServiceSettings::check(ServiceSettings::DropboxAppKey, appKey_) == ServiceSettings::Status::Configured;
}

bool DropboxClient::isSignInRedirect(const platform::Url& url) const
{
    // Url lower-cases its scheme, and a configured key is lower-case.
    return isConfigured() && url.scheme() == "db-" + appKey_;
}

std::optional<AuthResult> DropboxClient::handleRedirectURL(const platform::Url& url)
{
    if (!isSignInRedirect(url))
        return std::nullopt;
    // A redirect only completes a sign-in this client started, and it starts none
    // yet: even a URL with its scheme is left to the other handlers.
    return std::nullopt;
}

}  // namespace services::dropbox
