#pragma once

#include "platform/base/Error.h"
#include "services/http/HttpHeaders.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace services::http {

// The outcome of one request. A transfer that got an answer has a status (and
// no transportError), whatever the status; one that did not has a
// transportError (network, timeout, cancellation, file) and status 0.
struct HttpResponse {
    long status = 0;
    HttpHeaders headers;
    // The body, unless it went to the request's responseFile.
    std::string body;
    std::optional<platform::Error> transportError;
    // An earlier attempt of this request was sent again because its answer
    // never came or was a server error: the service may have carried it out.
    // What this answer says about the state of things may be that attempt's
    // doing.
    bool earlierAttemptUnanswered = false;

    // An answer with a 2xx status.
    bool isSuccess() const { return !transportError && status >= 200 && status < 300; }
    // The transport error, or for an unsuccessful status an error of
    // HttpError::StatusDomain with the status as code; nothing on success.
    std::optional<platform::Error> error() const;
    bool isCancelled() const;

    // The body read as JSON; nothing when it is not JSON.
    std::optional<nlohmann::json> json() const;
};

}  // namespace services::http
