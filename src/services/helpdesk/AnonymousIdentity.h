#pragma once

#include <optional>
#include <string>

namespace services::helpdesk {

// The user as the help desk knows them without an account of their own: a name
// and an e-mail address to reply to, either of which may be missing.
struct AnonymousIdentity {
    std::optional<std::string> name;
    std::optional<std::string> email;

    bool operator==(const AnonymousIdentity&) const = default;
};

}  // namespace services::helpdesk
