#pragma once

#include "services/dropbox/AuthResult.h"

#include <optional>
#include <string>

namespace platform {
class Url;
}

namespace services::dropbox {

// The Dropbox API client, one linked account. Set up at launch with the
// application's key (15 lower-case letters and digits); its sign-in redirect
// comes back to the application as an incoming URL whose scheme is
// "db-<app key>".
class DropboxClient {
public:
    static DropboxClient& shared();

    // Kept as given; isConfigured() tells whether it is of its form and not the
    // shipped placeholder.
    void setupWithAppKey(const std::string& appKey);
    bool isSetUp() const { return setUp_; }
    bool isConfigured() const;
    const std::string& appKey() const { return appKey_; }

    // Whether the URL has the scheme of this client's sign-in redirect; never for
    // a client that is not configured.
    bool isSignInRedirect(const platform::Url& url) const;

    // The result of a sign-in when the URL completes one this client started;
    // nothing ("not mine") otherwise, so the URL goes on to the other handlers.
    std::optional<AuthResult> handleRedirectURL(const platform::Url& url);

    bool isLinked() const { return linked_; }
    // Forgets the linked account.
    void unlink() { linked_ = false; }

private:
    bool setUp_ = false;
    bool linked_ = false;
    std::string appKey_;
};

}  // namespace services::dropbox
