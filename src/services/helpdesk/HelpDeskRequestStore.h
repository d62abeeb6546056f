#pragma once

#include "services/helpdesk/HelpDeskRequest.h"

#include <string>
#include <vector>

namespace services::helpdesk {

// The user's requests, one JSON file each in the folder "requests" of the
// application's support folder. The help-desk service is not reached from this
// program: a request stays here, and the request list reads it back.
class HelpDeskRequestStore {
public:
    static constexpr const char* FolderName = "requests";

    // Under platform::Directories::applicationSupport(), read afresh each call.
    static std::string folder();

    // Gives the request an id when it has none and writes it. False when the
    // file could not be written.
    static bool save(HelpDeskRequest& request);
    // Newest first; files that are not requests are skipped.
    static std::vector<HelpDeskRequest> requests();
};

}  // namespace services::helpdesk
