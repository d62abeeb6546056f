#pragma once

#include "platform/base/Date.h"
#include "platform/base/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The request and response types of the Dropbox API version 2 routes the
// client speaks (files/list_folder, files/list_folder/continue, files/download,
// files/upload, files/delete_v2).
namespace services::http {
struct HttpResponse;
}

namespace services::dropbox {

// One entry of a listing, or the metadata a transfer or a delete answers with.
// The ".tag" field tells the three kinds apart.
struct DropboxMetadata {
    enum class Tag { File, Folder, Deleted };

    Tag tag = Tag::File;
    std::string name;
    std::string pathLower;
    std::string pathDisplay;
    // Files and folders only.
    std::string id;
    // Files only.
    std::string rev;
    std::int64_t size = 0;
    std::optional<platform::Date> serverModified;
    // The content hash of a file: see DropboxContentHash.
    std::string contentHash;

    bool isFile() const { return tag == Tag::File; }
    bool isFolder() const { return tag == Tag::Folder; }

    // Nothing when the object lacks a known tag or a name.
    static std::optional<DropboxMetadata> fromJson(const nlohmann::json& json);
    // For tests and fake servers: the JSON the service sends.
    nlohmann::json toJson() const;
};

struct DropboxListFolderResult {
    std::vector<DropboxMetadata> entries;
    std::string cursor;
    bool hasMore = false;

    // Entries of an unknown kind are left out; nothing when the answer is no listing.
    static std::optional<DropboxListFolderResult> fromJson(const nlohmann::json& json);
};

// How an upload treats an item already at its path: add (the service's
// default, never overwrites), overwrite, or update (replace only while the
// service still holds the given revision).
struct DropboxWriteMode {
    enum class Kind { Add, Overwrite, Update };

    Kind kind = Kind::Add;
    std::string rev;

    static DropboxWriteMode add() { return {}; }
    static DropboxWriteMode overwrite() { return { Kind::Overwrite, {} }; }
    static DropboxWriteMode update(std::string rev) { return { Kind::Update, std::move(rev) }; }

    nlohmann::json toJson() const;
};

// Why a call gave no result. A route error is the service refusing the call
// (HTTP 409 with an error summary such as "path/not_found/"); the other kinds
// are the network, the sign-in or an unexpected answer.
struct DropboxError {
    static constexpr const char* Domain = "OrvantaDropboxErrorDomain";

    enum class Kind { Route, Auth, Http, Transport, BadResponse };

    Kind kind = Kind::Http;
    // The HTTP status; 0 when no answer came.
    long status = 0;
    std::string summary;
    // The error object callers pass on: the transport's or sign-in's own error,
    // otherwise one of Domain with the HTTP status as code.
    platform::Error error { Domain, 0, "" };
    // The request was sent again after an answer that never came or was a
    // server error: what refused it may be that earlier attempt's doing.
    bool earlierAttemptUnanswered = false;

    bool isRouteError() const { return kind == Kind::Route; }

    // The error of an answer that was not a success, in the service's words
    // where it gave some.
    static DropboxError fromResponse(const http::HttpResponse& response);
    // An answer that was a success but could not be read.
    static DropboxError badResponse();
};

// The JSON of a Dropbox-API-Arg header: non-ASCII characters escaped, as the
// service requires of header values.
std::string dropboxHeaderArgument(const nlohmann::json& argument);

}  // namespace services::dropbox
