#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An exception with a name and a reason, as raised by a component that cannot
// be created. It never crosses a completion: whoever calls the creating code
// catches it and turns it into something the user sees.
class Exception : public std::runtime_error {
public:
    Exception(std::string name, std::string reason)
        : std::runtime_error(name + ": " + reason)
        , name_(std::move(name))
        , reason_(std::move(reason))
    {
    }

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

}  // namespace platform
