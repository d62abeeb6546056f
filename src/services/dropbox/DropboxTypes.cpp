/*
 * Converts between the service's JSON and the client's value types, and turns failed HTTP answers
 * into `DropboxError` values. Parsing is lenient: a string field that is missing or of another
 * type reads as empty, and only the tag and the name decide whether an entry is kept. `toJson`
 * writes the matching shape back. Timestamps use one fixed UTC form in both directions. Errors are
 * split into transport failures, which keep their own error object, and HTTP answers, whose
 * message comes from `serviceWords` or from the status text.
 */
#include "services/dropbox/DropboxTypes.h"

#include "platform/base/Localization.h"
#include "services/auth/OAuthError.h"
#include "services/http/HttpError.h"
#include "services/http/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

namespace services::dropbox {

namespace {

std::string stringField(const nlohmann::json& json, const char* key)
{
    auto found = json.find(key);
    // A missing key or a value that is not a string gives an empty string.
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// "2015-05-12T15:50:38Z", the only form the service uses.
std::optional<platform::Date> parseTimestamp(const std::string& text)
{
    std::tm parts {};
    char zone = 0;
    // All seven fields plus a final 'Z' are required. "…38+01:00" leaves '+' in `zone` and
    // "…38.5Z" leaves '.', so both are rejected.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone)
            != 7
        || zone != 'Z')
        return std::nullopt;
    // `std::tm` counts years from 1900 and months from 0, so "2015-05" becomes `tm_year` 115 and
    // `tm_mon` 4.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // `timegm` reads the fields as UTC, whereas `mktime` would apply the local zone.
    return platform::Date::fromSecondsSince1970(static_cast<double>(timegm(&parts)));
}

std::string formatTimestamp(const platform::Date& date)
{
    // Fractions of a second are dropped by the cast.
    std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970());
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    // The output is always 20 characters, which fits the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What the service said, for the user to read: the error_summary of a JSON
// error body (route errors, sign-in, rate limits), or the first line of the
// plain text that comes with a malformed request or a server fault. Anything
// else (an HTML error page from something between here and the service) is
// not the service's words, and the status is told instead.
std::string serviceWords(const http::HttpResponse& response)
{
    // Any JSON object body gives its `error_summary` or an empty string, and it never falls
    // through to the text rule.
    if (auto json = response.json(); json && json->is_object()) {
        auto summary = json->find("error_summary");
        return summary != json->end() && summary->is_string() ? summary->get<std::string>() : std::string();
    }
    const auto type = response.headers.value("Content-Type").value_or("");
    const auto start = response.body.find_first_not_of(" \t\r\n");
    // A Content-Type of "text/plain; charset=utf-8" passes the prefix test. A blank body, or one
    // whose first visible character is '<', gives nothing.
    if (type.rfind("text/plain", 0) != 0 || start == std::string::npos || response.body[start] == '<')
        return {};
    constexpr std::size_t Longest = 300;
    // With no line break, the length passed reaches past the end, so `substr` takes the rest of
    // the body.
    std::string line = response.body.substr(start, response.body.find_first_of("\r\n", start) - start);
    return line.size() > Longest ? line.substr(0, Longest) + "…" : line;
}

}  // namespace

std::optional<DropboxMetadata> DropboxMetadata::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    DropboxMetadata metadata;
    const std::string tag = stringField(json, ".tag");
    if (tag == "file")
        metadata.tag = Tag::File;
    else if (tag == "folder")
        metadata.tag = Tag::Folder;
    else if (tag == "deleted")
        metadata.tag = Tag::Deleted;
    else if (tag.empty() && json.contains("rev"))
        // Transfers answer with file metadata that carries no tag.
        metadata.tag = Tag::File;
    else
        return std::nullopt;
    metadata.name = stringField(json, "name");
    // An entry without a name is rejected, whatever its tag.
    if (metadata.name.empty())
        return std::nullopt;
    metadata.pathLower = stringField(json, "path_lower");
    metadata.pathDisplay = stringField(json, "path_display");
    metadata.id = stringField(json, "id");
    metadata.rev = stringField(json, "rev");
    metadata.contentHash = stringField(json, "content_hash");
    // A size that is missing or not an integer leaves 0.
    if (auto size = json.find("size"); size != json.end() && size->is_number_integer())
        metadata.size = size->get<std::int64_t>();
    // A missing or malformed timestamp leaves `serverModified` empty.
    metadata.serverModified = parseTimestamp(stringField(json, "server_modified"));
    return metadata;
}

nlohmann::json DropboxMetadata::toJson() const
{
    nlohmann::json json = { { ".tag", tag == Tag::File ? "file" : tag == Tag::Folder ? "folder" : "deleted" },
        { "name", name }, { "path_lower", pathLower }, { "path_display", pathDisplay } };
    // Deleted entries carry no id, and only files carry `rev`, `size`, the hash and times.
    if (tag != Tag::Deleted)
        json["id"] = id;
    if (tag == Tag::File) {
        json["rev"] = rev;
        json["size"] = size;
        if (!contentHash.empty())
            json["content_hash"] = contentHash;
        if (serverModified) {
            json["server_modified"] = formatTimestamp(*serverModified);
            // The struct holds one time, so `client_modified` repeats the server's time.
            json["client_modified"] = formatTimestamp(*serverModified);
        }
    }
    return json;
}

std::optional<DropboxListFolderResult> DropboxListFolderResult::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto entries = json.find("entries");
    if (entries == json.end() || !entries->is_array())
        return std::nullopt;
    DropboxListFolderResult result;
    for (const auto& entry : *entries) {
        // Entries that do not parse are dropped, and the listing still succeeds.
        if (auto metadata = DropboxMetadata::fromJson(entry))
            result.entries.push_back(std::move(*metadata));
    }
    result.cursor = stringField(json, "cursor");
    // A `has_more` that is missing or not a boolean counts as false.
    if (auto hasMore = json.find("has_more"); hasMore != json.end() && hasMore->is_boolean())
        result.hasMore = hasMore->get<bool>();
    return result;
}

nlohmann::json DropboxWriteMode::toJson() const
{
    switch (kind) {
    case Kind::Add:
        return { { ".tag", "add" } };
    case Kind::Overwrite:
        return { { ".tag", "overwrite" } };
    case Kind::Update:
        // An update names its revision under the key "update", for example
        // {".tag":"update","update":rev}.
        return { { ".tag", "update" }, { "update", rev } };
    }
    return nullptr;
}

std::string dropboxHeaderArgument(const nlohmann::json& argument)
{
    return argument.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

DropboxError DropboxError::fromResponse(const http::HttpResponse& response)
{
    DropboxError error;
    error.status = response.status;
    error.earlierAttemptUnanswered = response.earlierAttemptUnanswered;
    if (response.transportError) {
        // A transport error in the OAuth error domain counts as a sign-in failure. Any other
        // transport error counts as a network failure.
        const bool signIn = response.transportError->domain() == auth::OAuthError::Domain;
        error.kind = signIn ? Kind::Auth : Kind::Transport;
        error.error = *response.transportError;
        return error;
    }
    // 409 is a route error, 401 is a sign-in error, and every other status is an HTTP error.
    if (response.status == 409)
        error.kind = Kind::Route;
    else if (response.status == 401)
        error.kind = Kind::Auth;
    else
        error.kind = Kind::Http;
    error.summary = serviceWords(response);
    // The message reads "Dropbox answered: " followed by the summary, or the status's own
    // description when the service said nothing usable.
    error.error = platform::Error(DropboxError::Domain, response.status,
        error.summary.empty() ? http::HttpError::status(response.status).localizedDescription()
                              : platform::localized("Dropbox answered:") + " " + error.summary);
    return error;
}

DropboxError DropboxError::badResponse()
{
    DropboxError error;
    error.kind = Kind::BadResponse;
    // A bad response keeps status 0 and an empty summary.
    error.error = http::HttpError::make(http::HttpError::BadServerResponse);
    return error;
}

}  // namespace services::dropbox
