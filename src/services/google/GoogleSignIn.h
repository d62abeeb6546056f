#pragma once

#include "services/google/GoogleSignInDelegate.h"
#include "services/google/GoogleSignInUIDelegate.h"
#include "services/google/GoogleUser.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Url;
}

namespace services::google {

// The Google sign-in client (OAuth 2 for an installed application). Configured
// at launch with the application's client identifier, its delegates and its
// scopes; every sign-in ends in the delegate's didSignInForUser, on the main
// queue, after the call that started it has returned.
class GoogleSignIn {
public:
    static constexpr const char* ErrorDomain = "GoogleSignIn";
    enum ErrorCode : long {
        // No client identifier of its form, or only the shipped placeholder.
        NotConfigured = 1,
        // A silent sign-in found no sign-in kept from an earlier session.
        HasNoAuthInKeychain = 2,
        // This build has no interactive sign-in.
        Unavailable = 3,
    };

    static constexpr const char* DriveScope = "https://www.googleapis.com/auth/drive";

    static GoogleSignIn& sharedInstance();

    void setClientID(const std::string& clientID) { clientID_ = clientID; }
    const std::string& clientID() const { return clientID_; }
    // Whether the client identifier is of its form and not the shipped placeholder.
    bool isConfigured() const;

    void setDelegate(std::weak_ptr<GoogleSignInDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GoogleSignInDelegate> delegate() const { return delegate_.lock(); }
    void setPresentingDelegate(std::weak_ptr<GoogleSignInUIDelegate> delegate) { presentingDelegate_ = std::move(delegate); }
    std::shared_ptr<GoogleSignInUIDelegate> presentingDelegate() const { return presentingDelegate_.lock(); }

    void setScopes(std::vector<std::string> scopes) { scopes_ = std::move(scopes); }
    const std::vector<std::string>& scopes() const { return scopes_; }

    // Whether the URL was this client's sign-in redirect, which it then handles.
    bool handleURL(const platform::Url& url, const std::string& sourceApplication, const std::string& annotation);

    // Whether a sign-in from an earlier session is kept.
    bool hasAuthInKeychain() const { return false; }
    void signInSilently();
    void signIn();
    // Forgets the current user and the kept sign-in.
    void signOut() { currentUser_.reset(); }
    const std::shared_ptr<GoogleUser>& currentUser() const { return currentUser_; }

private:
    void finishSignIn(ErrorCode code, const std::string& description);

    std::string clientID_;
    std::weak_ptr<GoogleSignInDelegate> delegate_;
    std::weak_ptr<GoogleSignInUIDelegate> presentingDelegate_;
    std::vector<std::string> scopes_;
    std::shared_ptr<GoogleUser> currentUser_;
};

}  // namespace services::google
