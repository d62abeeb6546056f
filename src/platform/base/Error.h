#pragma once

#include <string>

namespace platform {

// An error as a value: a domain, a code within it, and a text for the user.
class Error {
public:
    static constexpr const char* PosixDomain = "NSPOSIXErrorDomain";

    Error(std::string domain, long code, std::string localizedDescription)
        : domain_(std::move(domain))
        , code_(code)
        , localizedDescription_(std::move(localizedDescription))
    {
    }

    // An error of the POSIX domain with errno's number and the system's text for it.
    static Error posix(int errnum);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& localizedDescription() const { return localizedDescription_; }

    bool operator==(const Error& other) const { return domain_ == other.domain_ && code_ == other.code_; }

private:
    std::string domain_;
    long code_ = 0;
    std::string localizedDescription_;
};

}  // namespace platform
