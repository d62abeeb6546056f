#pragma once

#include "services/google/Authorizer.h"

#include <memory>
#include <utility>

namespace services::google {

// The Google Drive REST client's service object, through which every Drive
// request runs. Requests need an authorizer, which a finished sign-in sets.
class DriveService {
public:
    // When on, a listing follows every next-page token and answers with all pages merged.
    bool shouldFetchNextPages() const { return shouldFetchNextPages_; }
    void setShouldFetchNextPages(bool fetch) { shouldFetchNextPages_ = fetch; }

    // When on, requests that fail for a passing reason (a lost connection, a
    // rate limit, a server error) are tried again.
    bool retryEnabled() const { return retryEnabled_; }
    void setRetryEnabled(bool enabled) { retryEnabled_ = enabled; }

    // Empty when no one is signed in: requests then fail unauthorized.
    const std::shared_ptr<Authorizer>& authorizer() const { return authorizer_; }
    void setAuthorizer(std::shared_ptr<Authorizer> authorizer) { authorizer_ = std::move(authorizer); }

private:
    bool shouldFetchNextPages_ = false;
    bool retryEnabled_ = false;
    std::shared_ptr<Authorizer> authorizer_;
};

}  // namespace services::google
