#pragma once

#include "platform/base/Date.h"
#include "platform/base/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services::http {
struct HttpResponse;
}

// The request and response types of the Box content API version 2.0 routes the
// client speaks (folder items, file content, file versions, file delete,
// upload sessions).
namespace services::box {

// One item of a folder listing, or the file an upload answers with.
struct BoxItem {
    std::string id;
    // "file", "folder" or "web_link".
    std::string type;
    std::string name;
    std::int64_t size = 0;
    std::optional<platform::Date> modifiedAt;
    // A file's content SHA-1 in hex, when the answer's fields held it.
    std::string sha1;
    // Changes with every change of the item; a write sent with it in
    // If-Match is refused (412) once the item changed.
    std::string etag;

    bool isFolder() const { return type == "folder"; }

    // Nothing when the object lacks an id or a type.
    static std::optional<BoxItem> fromJson(const nlohmann::json& json);
    // The file of an answer that lists what it stored (an upload, a commit):
    // the first of its entries.
    static std::optional<BoxItem> fromEntries(const nlohmann::json& json);
    // For tests and fake servers: the JSON the service sends.
    nlohmann::json toJson() const;
};

// One page of a folder's items.
struct BoxItemPage {
    std::vector<BoxItem> entries;
    std::int64_t totalCount = 0;

    // Nothing when the answer is no listing.
    static std::optional<BoxItemPage> fromJson(const nlohmann::json& json);
};

// Why a call gave no result: the service refused it (with its status and
// code such as "item_name_in_use"), the sign-in, the network or an
// unexpected answer.
struct BoxError {
    static constexpr const char* Domain = "OrvantaBoxErrorDomain";

    enum class Kind { Http, Auth, Transport, BadResponse };

    Kind kind = Kind::Http;
    // The HTTP status; 0 when no answer came.
    long status = 0;
    std::string code;
    // The error object callers pass on: the transport's or sign-in's own error,
    // otherwise one of Domain with the HTTP status as code, whose text gives the
    // service's own message and code.
    platform::Error error { Domain, 0, "" };
    // The request was sent again after an answer that never came or was a
    // server error: what refused it may be that earlier attempt's doing.
    bool earlierAttemptUnanswered = false;
    // The files in the way of a create refused as item_name_in_use, as the
    // error's context_info names them (their SHA-1 in hex).
    struct Conflict {
        std::string id;
        std::string name;
        std::string sha1;
    };
    std::vector<Conflict> conflicts;

    // The error of an answer that was not a success.
    static BoxError fromResponse(const http::HttpResponse& response);
    // An answer that did not have the form the route promises.
    static BoxError badResponse();
};

// An upload session, made for one file of a known size: the file goes up in
// parts of partSize bytes (the last one shorter).
struct BoxUploadSession {
    std::string id;
    std::int64_t partSize = 0;
    std::int64_t totalParts = 0;

    // Nothing when the answer is no session or its part size is not positive.
    static std::optional<BoxUploadSession> fromJson(const nlohmann::json& json);
};

// "2012-12-12T10:53:43-08:00" and "...Z" both read; written in UTC with "Z".
std::optional<platform::Date> parseBoxTimestamp(const std::string& text);
std::string formatBoxTimestamp(const platform::Date& date);

}  // namespace services::box
