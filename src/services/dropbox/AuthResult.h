#pragma once

#include <string>
#include <utility>

namespace services::dropbox {

// What a Dropbox sign-in redirect reported: the account was linked, the user
// cancelled, or the sign-in failed with the service's own description.
class AuthResult {
public:
    enum class Kind { Success, Cancel, Error };

    static AuthResult success() { return AuthResult(Kind::Success, {}); }
    static AuthResult cancel() { return AuthResult(Kind::Cancel, {}); }
    static AuthResult error(std::string description) { return AuthResult(Kind::Error, std::move(description)); }

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::Success; }
    bool isCancel() const { return kind_ == Kind::Cancel; }
    bool isError() const { return kind_ == Kind::Error; }
    const std::string& errorDescription() const { return errorDescription_; }

private:
    AuthResult(Kind kind, std::string description)
        : kind_(kind)
        , errorDescription_(std::move(description))
    {
    }

    Kind kind_;
    std::string errorDescription_;
};

}  // namespace services::dropbox
