/*
 * Builds platform errors in the OAuth domain. Each code gets a fixed localized text, and the
 * failure form names the service and appends the reason the service gave.
 */
#include "services/auth/OAuthError.h"

#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"

namespace services::auth {

platform::Error OAuthError::make(Code code)
{
    // Failed, and any value outside the listed codes, keeps this general text.
    const char* text = "Signing in failed.";
    switch (code) {
    case Cancelled: text = "Signing in was cancelled."; break;
    case AccessDenied: text = "Access was not granted."; break;
    case StateMismatch: text = "The sign-in answer did not belong to this sign-in."; break;
    case InvalidGrant: text = "The sign-in is no longer valid. Please sign in again."; break;
    case InvalidResponse: text = "The service gave an answer that could not be read."; break;
    case NotSignedIn: text = "You are not signed in."; break;
    case CannotStart: text = "Signing in could not be started."; break;
    case Failed: break;
    }
    return platform::Error(Domain, code, platform::localized(text));
}

platform::Error OAuthError::failed(const std::string& service, const std::string& reason)
{
    // The service name fills the %@ placeholder, and the reason is appended unlocalized after a
    // space. In English, service "Mail" with reason "Quota exceeded." gives "Signing in to Mail
    // did not succeed. Quota exceeded."
    std::string text = platform::stringWithTexts(platform::localized("Signing in to %@ did not succeed."), { service });
    if (!reason.empty())
        text += " " + reason;
    return platform::Error(Domain, Failed, text);
}

}  // namespace services::auth
