#pragma once

#include <optional>
#include <string>

namespace services::helpdesk {

// One support request as this computer keeps it.
struct HelpDeskRequest {
    std::string id;
    double createdAt = 0;  // seconds since 1970
    std::optional<std::string> name;
    std::optional<std::string> email;
    // What the user typed, and the full text with the application's footer.
    std::string description;
    std::string comment;
    // Whether the help desk was set up when the request was made; requests are
    // never sent from this program either way.
    bool helpDeskConfigured = false;
};

}  // namespace services::helpdesk
