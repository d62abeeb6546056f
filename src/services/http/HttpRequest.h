#pragma once

#include "platform/base/Error.h"
#include "services/http/HttpHeaders.h"
#include "services/http/RetryPolicy.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services::http {

struct HttpResponse;

// One request: what to send, and where the answer's body goes.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;

    // The body is either these bytes or, when bodyFile is set, the file's content
    // read while it is sent (never loaded whole): the whole file, or
    // bodyFileLength bytes from bodyFileOffset, with bodyPrefix before it and
    // bodySuffix after it (the framing of a form that carries the file).
    std::string body;
    std::optional<std::string> bodyFile;
    std::int64_t bodyFileOffset = 0;
    std::optional<std::int64_t> bodyFileLength;
    std::string bodyPrefix;
    std::string bodySuffix;

    // When set, a successful (2xx) answer's body is written to a temporary file
    // beside this one as it arrives, and renamed over this one once it is
    // complete; until then, and after any failure, this file is left as it
    // was. An unsuccessful answer's body stays in memory so its error details
    // can be read.
    std::optional<std::string> responseFile;
    // For a download into responseFile: checks a successful answer, with the
    // file it filled (not yet in place), before that file is put in place.
    // An error it gives fails the request with that error, and the
    // destination stays as it was.
    std::function<std::optional<platform::Error>(const HttpResponse& answer, const std::string& received)>
        checkDownload;

    // Without one, every answer goes to the caller as it comes.
    std::optional<RetryPolicy> retry;

    // Seconds; 0 means no limit. A transfer that moves fewer than
    // HttpClient::StallSpeed bytes a second for stallTimeout seconds has
    // stalled and is abandoned, so large transfers need no overall limit;
    // without a stallTimeout the client's own applies.
    double connectTimeout = 30;
    std::optional<double> stallTimeout;
    double timeout = 0;
    long maxRedirects = 5;

    static HttpRequest get(std::string url);
    // A body of JSON text with its content type.
    static HttpRequest json(std::string method, std::string url, const nlohmann::json& body);
    // A URL-encoded form body with its content type (token endpoints).
    static HttpRequest form(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

    void setBearerToken(const std::string& token);

    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
};

}  // namespace services::http
