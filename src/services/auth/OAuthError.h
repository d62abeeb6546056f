#pragma once

#include "platform/base/Error.h"

#include <string>

namespace services::auth {

// Why a sign-in or a token refresh did not give a usable token. Transport
// failures and unexpected statuses keep the HTTP client's own errors.
class OAuthError {
public:
    static constexpr const char* Domain = "OrvantaOAuthErrorDomain";

    enum Code : long {
        Cancelled = 1,
        // The user (or the service) refused the authorization.
        AccessDenied = 2,
        // The redirect's state did not match the sign-in's: not ours, rejected.
        StateMismatch = 3,
        // The service rejected the code or the refresh token.
        InvalidGrant = 4,
        // The service's answer lacked what a token answer must hold.
        InvalidResponse = 5,
        NotSignedIn = 6,
        // The redirect listener or the browser could not be started.
        CannotStart = 7,
        // The sign-in ended unsuccessfully for the reason its text gives.
        Failed = 8,
    };

    static platform::Error make(Code code);
    // A sign-in to the service that failed, with the reason it gave (none
    // when empty).
    static platform::Error failed(const std::string& service, const std::string& reason);
    static bool is(const platform::Error& error, Code code) { return error.domain() == Domain && error.code() == code; }
};

}  // namespace services::auth
