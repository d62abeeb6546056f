#pragma once

#include "platform/base/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The request and response types of the Drive API version 3 methods the
// client speaks (files.list, files.get with media, files.export,
// files.create, files.update, files.delete).
namespace services::google {

// One file resource, with the fields a listing's field mask asks for. Every
// field is optional, as the service leaves out what the mask does not name
// (and gives no size for its own document types).
struct DriveFile {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> mimeType;
    std::optional<std::int64_t> size;
    std::optional<platform::Date> modifiedTime;
    std::vector<std::string> parents;
    // The content's MD5 in lower-case hex; Drive gives it for files with
    // binary content only.
    std::optional<std::string> md5Checksum;
    // The id of the content's latest revision; it changes with every new
    // content (binary content only).
    std::optional<std::string> headRevisionId;

    // Nothing when the JSON is not an object.
    static std::optional<DriveFile> fromJson(const nlohmann::json& json);
    // The fields that are set; for request metadata, and for fake servers.
    nlohmann::json toJson() const;
};

struct DriveFileList {
    std::vector<DriveFile> files;
    std::optional<std::string> nextPageToken;

    // Nothing when the answer is no listing.
    static std::optional<DriveFileList> fromJson(const nlohmann::json& json);
};

// Ids Drive made for files of this user, to be given to files.create, so a
// create sent again cannot make a second file.
struct DriveGeneratedIds {
    std::vector<std::string> ids;

    // Nothing when the answer holds no id.
    static std::optional<DriveGeneratedIds> fromJson(const nlohmann::json& json);
};

// The content of an upload: a local file, read while it is sent, and the
// type it is stored as.
struct DriveUploadParameters {
    std::string localPath;
    std::string mimeType;
};

}  // namespace services::google
