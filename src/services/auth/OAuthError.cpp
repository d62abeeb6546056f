#include "services/auth/OAuthError.h"

#include "platform/base/Localization.h"

namespace services::auth {

platform::Error OAuthError::make(Code code)
{
    const char* text = "Signing in failed.";
    switch (code) {
    case Cancelled: text = "Signing in was cancelled."; break;
    case AccessDenied: text = "Access was not granted."; break;
    case StateMismatch: text = "The sign-in answer did not belong to this sign-in."; break;
    case InvalidGrant: text = "The sign-in is no longer valid. Please sign in again."; break;
    case InvalidResponse: text = "The service gave an answer that could not be read."; break;
    case NotSignedIn: text = "You are not signed in."; break;
    case CannotStart: text = "Signing in could not be started."; break;
    }
    return platform::Error(Domain, code, platform::localized(text));
}

}  // namespace services::auth
