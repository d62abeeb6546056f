#pragma once

#include "services/google/Authorizer.h"

#include <memory>
#include <string>
#include <utility>

namespace services::google {

// A signed-in Google account: who it is, and the authorizer for its requests.
class GoogleUser {
public:
    GoogleUser(std::string userID, std::string email, std::shared_ptr<Authorizer> authorizer)
        : userID_(std::move(userID))
        , email_(std::move(email))
        , authorizer_(std::move(authorizer))
    {
    }

    const std::string& userID() const { return userID_; }
    const std::string& email() const { return email_; }
    const std::shared_ptr<Authorizer>& authorizer() const { return authorizer_; }

private:
    std::string userID_;
    std::string email_;
    std::shared_ptr<Authorizer> authorizer_;
};

}  // namespace services::google
