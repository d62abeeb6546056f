#pragma once

#include "services/google/GoogleSignInDelegate.h"
#include "services/google/GoogleSignInUIDelegate.h"
#include "services/google/GoogleUser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Url;
}

namespace services::auth {
class OAuthSession;
}

namespace services::google {

// The Google sign-in client (OAuth 2 for an installed application). Configured
// at launch with the application's client identifier, its delegates and its
// scopes; every sign-in ends in the delegate's didSignInForUser, on the main
// queue, after the call that started it has returned.
//
// An interactive sign-in opens Google's authorization page in the browser with
// a proof key and comes back to a listener on 127.0.0.1; the tokens are kept in
// the secret store, so a later session signs in silently. The user it reports
// carries an authorizer that gives the session's current access token.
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
    static constexpr const char* SecretService = "orvanta.google";

    static GoogleSignIn& sharedInstance();

    // A new identifier (or new scopes) ends a sign-in still running; the kept
    // sign-in stays.
    void setClientID(const std::string& clientID);
    const std::string& clientID() const { return clientID_; }
    // The Desktop app client's secret, sent to the token endpoint only.
    void setClientSecret(const std::string& clientSecret);
    // Whether the client identifier and secret are of their forms and not the
    // shipped placeholders.
    bool isConfigured() const;

    void setDelegate(std::weak_ptr<GoogleSignInDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GoogleSignInDelegate> delegate() const { return delegate_.lock(); }
    void setPresentingDelegate(std::weak_ptr<GoogleSignInUIDelegate> delegate) { presentingDelegate_ = std::move(delegate); }
    std::shared_ptr<GoogleSignInUIDelegate> presentingDelegate() const { return presentingDelegate_.lock(); }

    void setScopes(std::vector<std::string> scopes);
    const std::vector<std::string>& scopes() const { return scopes_; }

    // Whether the URL was this client's sign-in redirect, which it then handles.
    bool handleURL(const platform::Url& url, const std::string& sourceApplication, const std::string& annotation);

    // Whether a sign-in from an earlier session is kept.
    bool hasAuthInKeychain();
    void signInSilently();
    void signIn();
    // Forgets the current user and the kept sign-in.
    void signOut();
    const std::shared_ptr<GoogleUser>& currentUser() const { return currentUser_; }

private:
    std::shared_ptr<auth::OAuthSession> session();
    void finishSignIn(ErrorCode code, const std::string& description);
    void report(std::shared_ptr<GoogleUser> user, std::optional<platform::Error> error);
    void signedIn();

    std::string clientID_;
    std::string clientSecret_;
    std::weak_ptr<GoogleSignInDelegate> delegate_;
    std::weak_ptr<GoogleSignInUIDelegate> presentingDelegate_;
    std::vector<std::string> scopes_;
    std::shared_ptr<GoogleUser> currentUser_;
    std::shared_ptr<auth::OAuthSession> session_;
    std::uint64_t signInAttempt_ = 0;
};

}  // namespace services::google
