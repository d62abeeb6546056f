#include "services/google/GoogleSignIn.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "services/ServiceSettings.h"

namespace services::google {

GoogleSignIn& GoogleSignIn::sharedInstance()
{
    static GoogleSignIn client;
    return client;
}

bool GoogleSignIn::isConfigured() const
{
    return ServiceSettings::check(ServiceSettings::GoogleClientId, clientID_) == ServiceSettings::Status::Configured;
}

bool GoogleSignIn::handleURL(const platform::Url&, const std::string&, const std::string&)
{
    // Only a sign-in this client started can come back, and it starts none yet.
    return false;
}

void GoogleSignIn::signInSilently()
{
    if (!isConfigured())
        return finishSignIn(NotConfigured, "Google Drive is not set up on this computer.");
    finishSignIn(HasNoAuthInKeychain, "No Google account is signed in.");
}

void GoogleSignIn::signIn()
{
    if (!isConfigured())
        return finishSignIn(NotConfigured, "Google Drive is not set up on this computer.");
    finishSignIn(Unavailable, "Signing in to Google is not available in this version.");
}

void GoogleSignIn::finishSignIn(ErrorCode code, const std::string& description)
{
    platform::Error error(ErrorDomain, code, platform::localized(description));
    // The delegate is looked up now and held weakly until the report runs.
    platform::MainQueue::main().async([delegate = delegate_, error] {
        if (auto target = delegate.lock())
            target->didSignInForUser(nullptr, error);
    });
}

}  // namespace services::google
