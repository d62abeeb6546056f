#pragma once

#include "services/google/Authorizer.h"
#include "services/google/GoogleDriveEndpoints.h"
#include "services/google/GoogleDriveTypes.h"
#include "platform/base/MainQueue.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvanta::test {

// A Google Drive on 127.0.0.1: the files methods of the Drive API version 3
// (with resumable uploads) over an in-memory set of items, each with one
// parent, holding requests to the rules of the published reference and
// answering errors in its shape. Faults queued with failNext() answer the
// next requests in place of the service.
//
// References: https://developers.google.com/drive/api/reference/rest/v3/files
// (list, get, export, create, update, delete),
// https://developers.google.com/drive/api/guides/manage-downloads,
// https://developers.google.com/drive/api/guides/manage-uploads#resumable,
// https://developers.google.com/drive/api/reference/rest/v3/files/generateIds,
// https://developers.google.com/drive/api/guides/create-file (generate IDs),
// https://developers.google.com/drive/api/guides/handle-errors,
// https://developers.google.com/drive/api/guides/limits,
// https://developers.google.com/drive/api/guides/folder#move_files_between_folders
// (a move is files.update with addParents and removeParents),
// https://developers.google.com/drive/api/guides/manage-uploads#resume-upload
// (an interrupted upload's status is asked with "Content-Range: bytes */N";
// 308 Resume Incomplete with Range says what the session holds, and the rest
// goes with a Content-Range from there),
// https://developers.google.com/drive/api/guides/manage-uploads#import-docs
// (content uploaded to a Google document in an Office type it exports to is
// imported: the file stays a Google document).
class FakeGoogleDriveService {
public:
    static constexpr const char* AccessToken = "drive-token-1";
    static constexpr std::int64_t ModifiedAt = 1431445838;  // 2015-05-12T15:50:38Z
    static constexpr const char* NativePrefix = "application/vnd.google-apps.";

    struct Item {
        std::string name;
        std::string mimeType;
        std::string parent;
        std::string content;
        bool sized = true;
        bool shared = false;
        bool trashed = false;
        // Counts the content's revisions: headRevisionId.
        int revision = 1;
    };

    // One injected answer: a Drive error, or (status 200 with truncate) a
    // download cut short.
    struct Fault {
        int status = 500;
        std::string reason = "backendError";
        std::string message = "Backend Error";
        std::optional<std::string> retryAfter;
        bool truncate = false;
        // An HTML page, as a proxy or load balancer in front of the service
        // answers, in place of Drive's error object.
        bool html = false;
        // The request is carried out, and the fault answers in place of its
        // answer: an answer lost on its way back.
        bool afterWork = false;
        // When set, the fault waits for a request whose path starts so, and
        // that has this query parameter ("alt": a media download).
        std::string pathPrefix;
        std::string withParam;
        // The route's own answer, whole as HTTP goes (its length says so),
        // but with only the first half of the content: a download that ended
        // early somewhere on the way.
        bool shortBody = false;
        // An upload's content of which the session keeps the first half
        // before the connection breaks (a 503 in place of the answer).
        bool keepsHalf = false;
    };

    // Gives the fake's token, as a signed-in user's authorizer does.
    class TokenAuthorizer : public services::google::Authorizer {
    public:
        void accessToken(TokenCompletion completion) override
        {
            platform::MainQueue::main().async([completion = std::move(completion)] { completion(AccessToken, std::nullopt); });
        }
    };

    FakeGoogleDriveService()
    {
        on("GET", "/drive/v3/files", [this](const FakeHttpServer::Request& request) { return list(request); });
        // files.generateIds: count ids (10 when not given, at most 1,000) for
        // the space ("drive" or "appDataFolder") and the type ("files" or
        // "shortcuts"); the answer is {"ids", "space", "kind"}. Routed before
        // files.get, whose path would take it for a file id.
        on("GET", "/drive/v3/files/generateIds", [this](const FakeHttpServer::Request& request) {
            std::size_t count = 10;
            if (const auto asked = request.param("count"); !asked.empty()) {
                if (asked.size() > 4 || asked.find_first_not_of("0123456789") != std::string::npos
                    || std::stoul(asked) < 1 || std::stoul(asked) > 1000)
                    return error(400, "invalid", "Invalid value '" + asked + "'. Values must be within the range: [1, 1000]");
                count = std::stoul(asked);
            }
            const auto space = request.param("space").empty() ? std::string("drive") : request.param("space");
            const auto type = request.param("type").empty() ? std::string("files") : request.param("type");
            if ((space != "drive" && space != "appDataFolder") || (type != "files" && type != "shortcuts"))
                return error(400, "invalid", "Invalid Value");
            nlohmann::json ids = nlohmann::json::array();
            for (std::size_t i = 0; i < count; ++i) {
                // The same form as the ids the service gives files it names itself.
                auto id = "new-" + std::to_string(++created_);
                generatedIds_.insert(id);
                ids.push_back(id);
            }
            return FakeHttpServer::Reply::json(
                nlohmann::json { { "ids", ids }, { "space", space }, { "kind", "drive#generatedIds" } }.dump());
        });
        on("GET", "/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            const auto id = idIn(request.path, 4);
            auto found = items_.find(id);
            if (found == items_.end())
                return notFound(id);
            // Without alt=media, files.get answers the metadata.
            if (request.param("alt") != "media")
                return FakeHttpServer::Reply::json(resource(id, found->second).dump());
            // Docs Editors files have no binary content to download.
            if (found->second.mimeType.starts_with(NativePrefix))
                return error(403, "fileNotDownloadable",
                    "Only files with binary content can be downloaded. Use Export with Docs Editors files.");
            return content(found->second.content);
        });
        on("GET", "/drive/v3/files/[^/]+/export", [this](const FakeHttpServer::Request& request) {
            const auto id = idIn(request.path, 4);
            auto found = items_.find(id);
            if (found == items_.end())
                return notFound(id);
            if (request.param("mimeType").empty())
                return error(400, "required", "Required parameter: mimeType");
            if (!found->second.mimeType.starts_with(NativePrefix))
                return error(403, "fileNotExportable", "Export only supports Docs Editors files.");
            if (!exportable(found->second.mimeType, request.param("mimeType")))
                return error(400, "badRequest", "The requested conversion is not supported.");
            // A Google document is kept here as the Office file its export
            // gives (and an import takes).
            return content(found->second.content);
        });
        // files.update without content: the metadata of the same file (its
        // id stays); a move names the old parent in removeParents and the
        // new one in addParents.
        on("PATCH", "/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            const auto id = idIn(request.path, 4);
            auto found = items_.find(id);
            if (found == items_.end())
                return notFound(id);
            if (!request.header("content-type").starts_with("application/json"))
                return error(400, "badContent", "Metadata must be JSON.");
            auto metadata = nlohmann::json::parse(request.body, nullptr, false);
            if (!metadata.is_object())
                return error(400, "parseError", "Parse Error");
            for (const char* readonly : { "id", "size", "md5Checksum", "headRevisionId", "parents" }) {
                if (metadata.contains(readonly))
                    return error(403, "fieldNotWritable", "The resource body includes fields which are not directly writable.");
            }
            const auto removed = request.param("removeParents");
            const auto added = request.param("addParents");
            if (!removed.empty() && removed != found->second.parent)
                return error(404, "notFound", "File not found: " + removed + ".");
            if (!added.empty()) {
                if (added != "root" && !items_.count(added))
                    return error(404, "notFound", "File not found: " + added + ".");
                found->second.parent = added;
            }
            if (metadata.contains("name") && metadata["name"].is_string())
                found->second.name = metadata["name"].get<std::string>();
            ++renames_;
            return FakeHttpServer::Reply::json(resource(id, found->second).dump());
        });
        on("DELETE", "/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            const auto id = idIn(request.path, 4);
            if (items_.erase(id) == 0)
                return notFound(id);
            return FakeHttpServer::Reply::text("", 204);
        });
        on("POST", "/upload/drive/v3/files", [this](const FakeHttpServer::Request& request) {
            return openSession(request, "");
        });
        on("PATCH", "/upload/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            auto id = idIn(request.path, 5);
            if (!items_.count(id))
                return notFound(id);
            return openSession(request, id);
        });
        on("PUT", "/upload/session/[0-9]+", [this](const FakeHttpServer::Request& request) {
            auto number = std::stoul(idIn(request.path, 3));
            if (number >= sessions_.size())
                return error(404, "notFound", "Upload session not found.");
            // A session that completed answers with its file again (the
            // resumable upload guide: a finished upload answers 200 or 201
            // with the file), so content sent twice makes one file.
            if (!sessions_[number].created.empty() && items_.count(sessions_[number].created))
                return FakeHttpServer::Reply::json(resource(sessions_[number].created, items_.at(sessions_[number].created)).dump());
            // The bytes go at the offset Content-Range names, which must be
            // what the session holds; "bytes */N" with no body asks what it
            // holds: 308 with Range "bytes=0-<last>" (none when nothing).
            auto& received = sessions_[number].received;
            const auto range = request.header("content-range");
            long long first = 0;
            long long last = 0;
            long long total = -1;
            if (range.starts_with("bytes */")) {
                auto reply = FakeHttpServer::Reply::text("", 308);
                if (!received.empty())
                    reply.headers.emplace_back("Range", "bytes=0-" + std::to_string(received.size() - 1));
                return reply;
            }
            if (!range.empty() && std::sscanf(range.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) != 3)
                return error(400, "badRequest", "Invalid Content-Range.");
            if (static_cast<std::size_t>(first) != received.size())
                return error(400, "badRequest", "Invalid request. According to the Content-Range header, the upload offset is "
                        + std::to_string(first) + " byte(s), which does not match the expected offset of "
                        + std::to_string(received.size()) + " byte(s).");
            if (keepHalf_) {
                received += request.body.substr(0, request.body.size() / 2);
                return FakeHttpServer::Reply::text("", 503);
            }
            received += request.body;
            if (total >= 0 && received.size() < static_cast<std::size_t>(total)) {
                auto reply = FakeHttpServer::Reply::text("", 308);
                reply.headers.emplace_back("Range", "bytes=0-" + std::to_string(received.size() - 1));
                return reply;
            }
            auto id = sessions_[number].fileId;
            auto metadata = sessions_[number].metadata;
            if (id.empty() && metadata.contains("id")) {
                id = metadata["id"].get<std::string>();
                // Another create took the id while this one was under way.
                if (items_.count(id))
                    return idInUse();
            }
            if (id.empty())
                id = "new-" + std::to_string(++created_);
            sessions_[number].created = id;
            auto& item = items_[id];
            if (metadata.contains("name"))
                item.name = metadata["name"].get<std::string>();
            if (metadata.contains("parents"))
                item.parent = metadata["parents"][0].get<std::string>();
            const auto type = request.header("content-type");
            if (item.mimeType.starts_with(NativePrefix)) {
                // Imported into the Google document it updates.
                if (!exportable(item.mimeType, type))
                    return error(400, "badRequest", "The requested conversion is not supported.");
                ++imports_;
            } else {
                item.mimeType = type;
            }
            item.content = received;
            ++item.revision;
            return FakeHttpServer::Reply::json(resource(id, item).dump());
        });
    }

    services::google::GoogleDriveEndpoints endpoints() const
    {
        return { server.url("/drive/v3"), server.url("/upload/drive/v3") };
    }

    void add(const std::string& id, Item item)
    {
        std::lock_guard lock(mutex_);
        items_[id] = std::move(item);
    }
    std::optional<Item> item(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        auto found = items_.find(id);
        return found == items_.end() ? std::nullopt : std::optional<Item>(found->second);
    }
    // How many items have that name.
    std::size_t itemsNamed(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(items_.begin(), items_.end(), [&](const auto& entry) { return entry.second.name == name; }));
    }
    // How many renames and moves (metadata updates) the service carried out,
    // and how many uploads it imported into Google documents.
    int renames() const
    {
        std::lock_guard lock(mutex_);
        return renames_;
    }
    int imports() const
    {
        std::lock_guard lock(mutex_);
        return imports_;
    }
    // Someone else saves new content.
    void changeContent(const std::string& id, const std::string& content)
    {
        std::lock_guard lock(mutex_);
        items_.at(id).content = content;
        ++items_.at(id).revision;
    }
    // The next `times` requests get this fault in place of their answer.
    void failNext(Fault fault, int times = 1)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i)
            faults_.push_back(fault);
    }
    void clearFaults()
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // Every request from now on gets this status (0: back to normal).
    void failWith(int status)
    {
        std::lock_guard lock(mutex_);
        failStatus_ = status;
    }
    // The most a page holds, whatever pageSize asks.
    void setPageSize(std::size_t size)
    {
        std::lock_guard lock(mutex_);
        pageSize_ = size;
    }
    // The first page of every listing comes empty, with a token for the rest.
    void setEmptyFirstPage(bool empty)
    {
        std::lock_guard lock(mutex_);
        emptyFirstPage_ = empty;
    }
    // The page size each files.list asked for, in order.
    std::vector<std::size_t> askedPageSizes() const
    {
        std::lock_guard lock(mutex_);
        return askedPageSizes_;
    }

    FakeHttpServer server;

private:
    void on(const std::string& method, const std::string& path, FakeHttpServer::Handler handler)
    {
        server.route(method, path, [this, handler = std::move(handler)](const FakeHttpServer::Request& request) {
            std::lock_guard lock(mutex_);
            FakeHttpServer::Reply reply;
            if (request.header("authorization") != std::string("Bearer ") + AccessToken) {
                reply = error(401, "authError", "Invalid Credentials");
            } else if (!faults_.empty() && request.path.starts_with(faults_.front().pathPrefix)
                && (faults_.front().withParam.empty() || !request.param(faults_.front().withParam).empty())) {
                auto fault = faults_.front();
                faults_.pop_front();
                if (fault.afterWork)
                    handler(request);
                if (fault.keepsHalf) {
                    keepHalf_ = true;
                    handler(request);
                    keepHalf_ = false;
                    reply = error(503, "backendError", "Backend Error");
                } else if (fault.shortBody) {
                    reply = handler(request);
                    reply.body.resize(reply.body.size() / 2);
                } else if (fault.truncate) {
                    reply = FakeHttpServer::Reply::truncated(std::string(4096, 'x'), 1000);
                } else if (fault.html) {
                    reply = FakeHttpServer::Reply::text("<html><body><h1>Error " + std::to_string(fault.status)
                            + "</h1></body></html>", fault.status);
                    reply.contentType = "text/html";
                } else {
                    reply = error(fault.status, fault.reason, fault.message);
                    if (fault.retryAfter)
                        reply.headers.emplace_back("Retry-After", *fault.retryAfter);
                }
            } else if (failStatus_ != 0) {
                reply = error(failStatus_, "backendError", "Backend Error");
            } else {
                reply = handler(request);
            }
            // Every reply closes its connection, so the shared HTTP client keeps
            // no connection that would hold the server open when a test ends.
            reply.headers.emplace_back("Connection", "close");
            return reply;
        });
    }

    // The path's component at that index ("/a/b/c": 1 is "a").
    static std::string idIn(const std::string& path, std::size_t index)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < index; ++i)
            start = path.find('/', start) + 1;
        return path.substr(start, path.find('/', start) - start);
    }

    // Drive's error body: {"error": {"code", "message", "errors": [{"domain", "reason", "message"}]}}.
    static FakeHttpServer::Reply error(int status, const std::string& reason, const std::string& message)
    {
        nlohmann::json body = { { "error",
            { { "code", status }, { "message", message },
                { "errors", { { { "domain", "global" }, { "reason", reason }, { "message", message } } } } } } };
        return FakeHttpServer::Reply::json(body.dump(), status);
    }

    // A create with a pre-generated id that a file already has: "subsequent
    // retries return a HTTP 409 error and they don't create duplicate files"
    // (manage-uploads, "Upload files with pre-generated IDs").
    static FakeHttpServer::Reply idInUse()
    {
        return error(409, "duplicate", "A file already exists with the provided ID.");
    }

    static FakeHttpServer::Reply notFound(const std::string& id)
    {
        return error(404, "notFound", "File not found: " + id + ".");
    }

    static FakeHttpServer::Reply content(const std::string& bytes)
    {
        auto reply = FakeHttpServer::Reply::text(bytes);
        reply.contentType = "application/octet-stream";
        return reply;
    }

    // The Office exports Drive offers for its editors' types.
    static bool exportable(const std::string& native, const std::string& target)
    {
        static const std::map<std::string, std::string> office {
            { "application/vnd.google-apps.document",
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
            { "application/vnd.google-apps.spreadsheet",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
            { "application/vnd.google-apps.presentation",
                "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
        };
        auto found = office.find(native);
        return found != office.end() && found->second == target;
    }

    static nlohmann::json resource(const std::string& id, const Item& item)
    {
        services::google::DriveFile file;
        file.id = id;
        file.name = item.name;
        file.mimeType = item.mimeType;
        if (item.sized)
            file.size = static_cast<std::int64_t>(item.content.size());
        // Only files with binary content have an md5Checksum (the files
        // resource: "only applicable to files with binary content in Google
        // Drive").
        if (!item.mimeType.starts_with(NativePrefix)) {
            file.md5Checksum = md5(item.content);
            file.headRevisionId = "head-" + std::to_string(item.revision);
        }
        file.modifiedTime = platform::Date::fromSecondsSince1970(ModifiedAt);
        file.parents = { item.parent };
        return file.toJson();
    }

    // A resumable upload starts with the metadata as JSON and answers the
    // session's address in Location.
    FakeHttpServer::Reply openSession(const FakeHttpServer::Request& request, const std::string& id)
    {
        if (request.param("uploadType") != "resumable")
            return error(400, "badRequest", "Unsupported upload type.");
        if (!request.header("content-type").starts_with("application/json"))
            return error(400, "badContent", "Metadata must be JSON.");
        auto metadata = nlohmann::json::parse(request.body, nullptr, false);
        if (!metadata.is_object())
            return error(400, "parseError", "Parse Error");
        // The id of a create is one generateIds gave ("generated for the
        // requesting user"); a file that has it already refuses it.
        if (metadata.contains("id")) {
            if (!id.empty())
                return error(403, "fieldNotWritable", "The resource body includes fields which are not directly writable.");
            if (!metadata["id"].is_string() || !generatedIds_.count(metadata["id"].get<std::string>()))
                return error(400, "invalid", "The provided file ID is not usable.");
            if (items_.count(metadata["id"].get<std::string>()))
                return idInUse();
        }
        sessions_.push_back({ id, metadata, {}, {} });
        auto reply = FakeHttpServer::Reply::text("");
        reply.headers.emplace_back("Location", server.url("/upload/session/" + std::to_string(sessions_.size() - 1)));
        return reply;
    }

    FakeHttpServer::Reply list(const FakeHttpServer::Request& request)
    {
        const auto query = request.param("q");
        static const std::string inFolder = "' in parents and trashed = false";
        // "and" binds tighter than "or" (search-files), so only the
        // parenthesised root query leaves out trashed items shared with the user.
        const bool atRoot = query == "(sharedWithMe or 'root' in parents) and trashed = false";
        // A name looked up in a folder: "'<folder>' in parents and name =
        // '<name>' and trashed = false", with \' and \\ escaped in the name
        // (search-files, "Escape single quotes in queries with a backslash").
        static const std::string named = "' in parents and name = '";
        static const std::string notTrashed = "' and trashed = false";
        if (const auto at = query.find(named); query.front() == '\'' && at != std::string::npos
            && query.ends_with(notTrashed)) {
            const auto folder = query.substr(1, at - 1);
            const auto raw = query.substr(at + named.size(), query.size() - notTrashed.size() - at - named.size());
            std::string name;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                else if (raw[i] == '\'')
                    return error(400, "invalid", "Invalid Value");
                name += raw[i];
            }
            nlohmann::json files = nlohmann::json::array();
            for (const auto& [id, item] : items_) {
                if (item.parent == folder && item.name == name && !item.trashed)
                    files.push_back(resource(id, item));
            }
            return FakeHttpServer::Reply::json(nlohmann::json { { "files", files } }.dump());
        }
        const bool folderQuery = query.size() > inFolder.size() + 1 && query.front() == '\''
            && query.compare(query.size() - inFolder.size(), inFolder.size(), inFolder) == 0;
        if (!atRoot && !folderQuery)
            return error(400, "invalid", "Invalid Value");
        const std::string parent = atRoot ? "root" : query.substr(1, query.size() - inFolder.size() - 1);
        nlohmann::json all = nlohmann::json::array();
        for (const auto& [id, item] : items_) {
            if ((item.parent == parent || (atRoot && item.shared)) && !item.trashed)
                all.push_back(resource(id, item));
        }
        // files.list: pageSize takes 1 to 1000 and is 100 when not given; the
        // service may still give fewer, even an empty page, before the end,
        // so only a missing nextPageToken ends a listing. Page tokens are the
        // service's own, good only for the query that gave them.
        std::size_t asked = 100;
        if (const auto size = request.param("pageSize"); !size.empty()) {
            if (size.size() > 4 || size.find_first_not_of("0123456789") != std::string::npos
                || std::stoul(size) < 1 || std::stoul(size) > 1000)
                return error(400, "invalid", "Invalid value '" + size + "'. Values must be within the range: [1, 1000]");
            asked = std::stoul(size);
        }
        askedPageSizes_.push_back(asked);
        std::size_t start = 0;
        bool emptyPage = false;
        if (const auto token = request.param("pageToken"); !token.empty()) {
            const auto colon = token.find(':');
            if (!token.starts_with("page-") || colon == std::string::npos || token.substr(colon + 1) != query
                || token.find_first_not_of("0123456789", 5) != colon)
                return error(400, "invalid", "Invalid Value");
            start = std::stoul(token.substr(5, colon - 5));
        } else {
            emptyPage = emptyFirstPage_;
        }
        const std::size_t count = emptyPage ? 0 : std::min(asked, pageSize_);
        nlohmann::json page = nlohmann::json::array();
        for (std::size_t i = start; i < all.size() && i < start + count; ++i)
            page.push_back(all[i]);
        nlohmann::json answer { { "files", page } };
        if (start + count < all.size())
            answer["nextPageToken"] = "page-" + std::to_string(start + count) + ":" + query;
        return FakeHttpServer::Reply::json(answer.dump());
    }

    static std::string md5(const std::string& bytes)
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
        static constexpr char Hex[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += Hex[digest[i] >> 4];
            text += Hex[digest[i] & 15];
        }
        return text;
    }

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::set<std::string> generatedIds_;
    struct Session {
        std::string fileId;
        nlohmann::json metadata;
        // The file the session's content made, once it has.
        std::string created;
        // The content received so far.
        std::string received;
    };
    std::vector<Session> sessions_;
    std::deque<Fault> faults_;
    int created_ = 0;
    bool keepHalf_ = false;
    int renames_ = 0;
    int imports_ = 0;
    int failStatus_ = 0;
    std::size_t pageSize_ = 1000;
    bool emptyFirstPage_ = false;
    std::vector<std::size_t> askedPageSizes_;
};

}  // namespace orvanta::test
