#pragma once

#include "services/auth/OAuthTokens.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/box/BoxEndpoints.h"
#include "services/box/BoxTypes.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// A Box account on 127.0.0.1: the token endpoint and the folder, file and
// upload-session routes over an in-memory tree of items with ids, listed in
// the order they were added. The API and the upload API share the one server.
// It is as strict as Box's published reference (developer.box.com); the rules
// and where each comes from:
//
// - Authorization (guides/authentication/tokens): every API call carries
//   "Authorization: Bearer <token>"; without it the answer is 401 with an
//   empty body and a WWW-Authenticate header.
// - Errors (reference/resources/client-error): a refusal is a JSON object
//   {"type": "error", "status", "code", "message", "request_id"}.
// - List items in folder (reference/get-folders-id-items): fields, limit (at
//   most 1000) and offset; the answer gives total_count, entries, offset, limit.
// - Download file (reference/get-files-id-content, guides/downloads/file): the
//   answer is a 302 to the content's own address; a file that is not ready yet
//   (just uploaded) answers 202 Accepted with Retry-After and no content.
// - Upload file and upload file version (reference/post-files-content,
//   reference/post-files-id-content, guides/uploads/direct): a multipart form
//   whose "attributes" part (name, parent.id) comes before its "file" part;
//   201 with {"total_count", "entries"}; a name already in the folder is 409
//   item_name_in_use, whose context_info.conflicts names the file in the way
//   with its SHA-1 (reference/resources/conflict-error). The direct upload takes files up to 50 MB (guides/uploads).
// - Chunked uploads (guides/uploads/chunked, reference/post-files-upload-sessions,
//   reference/post-files-id-upload-sessions, reference/put-files-upload-sessions-id,
//   reference/post-files-upload-sessions-id-commit): only for files of at least
//   20 MB (400 file_size_too_small); the session gives part_size; each part is
//   a PUT of application/octet-stream with "Digest: sha=<base64 SHA-1>" and
//   "Content-Range: bytes <first>-<last>/<total>", starting at a multiple of the
//   part size and exactly part_size long but for the last, never overlapping
//   another; the commit is a JSON list of the parts with the whole file's
//   Digest, answered 201 with the file, or 202 with Retry-After while the parts
//   are being processed. The commit closes the session: sent again after it
//   went through, it finds no session (404 not_found, as every route of a
//   session that is not there: reference/get-files-upload-sessions-id).
// - Fields (guides/api-calls/request-extra-fields, reference/resources/file):
//   a file's sha1 comes in a folder's items when the fields ask for it, and
//   in the file's information (reference/get-files-id).
// - Rate limits (guides/api-calls/permissions-and-errors/rate-limits): 429
//   with Retry-After.
// - Update file (reference/put-files-id): a JSON body with a new name and/or
//   parent.id renames or moves the same file (its id stays); a name that
//   another item of the folder has is 409 item_name_in_use (names compare
//   without case, the item's own name in another case is no conflict).
// - Etags (reference/resources/file, reference/put-files-id,
//   reference/post-files-id-content): every change of an item gives it a new
//   etag; a write sent with If-Match (a new version, its chunked commit
//   (reference/post-files-upload-sessions-id-commit), an update) is refused
//   with 412 precondition_failed once the etag differs.
//
// The sizes (direct-upload limit, chunked-upload minimum, part size) are
// Box's by default; tests set small ones so large-file roads stay fast.
class FakeBoxService {
public:
    static constexpr const char* AccessToken = "box-access-token-1";
    static constexpr const char* ClientId = "abcdefghijklmnopqrstuvwxyz012345";
    static constexpr const char* ClientSecret = "ABCDEFGHIJKLMNOPqrstuvwxyz012345";
    static constexpr std::int64_t ModifiedAt = 1355338410;  // 2012-12-12T18:53:30Z

    struct Item {
        std::string parentId;
        bool folder = false;
        std::string name;
        std::string content;
        int versions = 1;
        // Moves on with every change of the item: content, name or folder.
        int etag = 0;
    };

    // An answer the service gives in place of the route's own.
    struct Fault {
        int status = 500;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // The route answers normally but its body stops short of its length.
        bool truncated = false;
        std::string contentType = "application/json";
        // The route does its work, and then the fault answers in its place:
        // an answer lost on its way back.
        bool afterWork = false;
        // The connection breaks before the request is carried out: no
        // answer, and nothing done.
        bool dropped = false;
        // The route's own answer, whole as HTTP goes (its length says so),
        // but with only the first half of the content: a download that
        // ended early somewhere on the way.
        bool shortBody = false;

        static Fault error(int status, const std::string& code, const std::string& message)
        {
            return { status, errorJson(status, code, message), {}, false };
        }
        // A download (or commit) of something the service is still preparing.
        static Fault notReady(int seconds)
        {
            return { 202, "", { { "Retry-After", std::to_string(seconds) } }, false };
        }
        static Fault tooManyRequests(int seconds)
        {
            auto fault = error(429, "rate_limit_exceeded", "Request rate limit exceeded, please try again later");
            fault.headers.emplace_back("Retry-After", std::to_string(seconds));
            return fault;
        }
        static Fault cutShort() { return { 200, "", {}, true }; }
        static Fault halfContent()
        {
            Fault fault;
            fault.status = 200;
            fault.shortBody = true;
            return fault;
        }
        static Fault noAnswer()
        {
            Fault fault;
            fault.dropped = true;
            return fault;
        }
        // A 5xx in place of the answer of a request the service carried out.
        static Fault lostAnswer(int status = 503)
        {
            auto fault = error(status, "unavailable", "Unavailable");
            fault.afterWork = true;
            return fault;
        }
        // What a proxy or load balancer in front of the service answers: an
        // HTML page, not Box's error object.
        static Fault htmlPage(int status)
        {
            return { status, "<html><head><title>" + std::to_string(status) + "</title></head><body>Error</body></html>",
                {}, false, "text/html" };
        }
    };

    FakeBoxService()
    {
        items_["0"] = Item { "", true, "All Files", {}, 1 };
        // The token endpoint (reference/post-oauth2-token): a form POST with
        // client_id and client_secret; the code grant carries the code, the
        // refresh grant the refresh token.
        on("POST", "/oauth2/token", "token", [](const FakeHttpServer::Request& request) {
            auto refused = [](const char* error) {
                return FakeHttpServer::Reply::json(nlohmann::json { { "error", error } }.dump(), 400);
            };
            if (lower(request.header("content-type")).rfind("application/x-www-form-urlencoded", 0) != 0)
                return refused("invalid_request");
            if (request.param("client_id") != ClientId || request.param("client_secret") != ClientSecret)
                return refused("invalid_client");
            const auto grant = request.param("grant_type");
            if (grant == "authorization_code") {
                if (request.param("code") != "good-code")
                    return refused("invalid_grant");
            } else if (grant == "refresh_token") {
                if (request.param("refresh_token") != "box-refresh-1")
                    return refused("invalid_grant");
            } else {
                return refused("unsupported_grant_type");
            }
            return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", AccessToken },
                { "token_type", "bearer" }, { "expires_in", 3600 }, { "refresh_token", "box-refresh-1" } }
                                                   .dump());
        });
        api("GET", "/2.0/folders/[^/]+/items", "items",
            [this](const FakeHttpServer::Request& request) { return listFolder(idIn(request.path, 2), request); });
        api("GET", "/2.0/files/[^/]+", "info", [this](const FakeHttpServer::Request& request) {
            auto found = items_.find(idIn(request.path, 2));
            if (found == items_.end() || found->second.folder)
                return notFound();
            auto json = itemJson(found->first);
            json["sha1"] = sha1Hex(found->second.content);
            return FakeHttpServer::Reply::json(json.dump());
        });
        api("GET", "/2.0/files/[^/]+/content", "download", [this](const FakeHttpServer::Request& request) {
            auto id = idIn(request.path, 2);
            auto found = items_.find(id);
            if (found == items_.end() || found->second.folder)
                return notFound();
            auto token = "t" + std::to_string(++downloads_);
            downloadUrls_[token] = id;
            return FakeHttpServer::Reply::redirect(server.url("/d/1/" + token + "/download"));
        });
        // The content's own address needs no token: it is one already.
        on("GET", "/d/1/[^/]+/download", "content", [this](const FakeHttpServer::Request& request) {
            auto token = idIn(request.path, 2);
            auto found = downloadUrls_.find(token);
            if (found == downloadUrls_.end() || !items_.count(found->second))
                return notFound();
            auto reply = FakeHttpServer::Reply::text(items_.at(found->second).content);
            reply.contentType = "application/octet-stream";
            return reply;
        });
        api("POST", "/2.0/files/content", "upload", [this](const FakeHttpServer::Request& request) {
            auto form = formOf(request);
            if (!form)
                return badRequest("bad_request", "The body is not a form of attributes followed by the file");
            auto parentId = form->attributes.contains("parent") && form->attributes["parent"].is_object()
                ? form->attributes["parent"].value("id", "")
                : std::string();
            auto name = form->attributes.value("name", "");
            if (name.empty())
                return badRequest("bad_request", "The attributes have no name");
            if (form->file.size() > directUploadLimit_)
                return tooLarge();
            auto parent = items_.find(parentId);
            if (parent == items_.end() || !parent->second.folder)
                return notFound();
            if (!idOfLocked(parentId, name).empty())
                return conflict(parentId, name);
            auto id = addLocked(parentId, Item { parentId, false, name, form->file, 1 });
            return created(id);
        });
        api("POST", "/2.0/files/[^/]+/content", "upload", [this](const FakeHttpServer::Request& request) {
            auto form = formOf(request);
            if (!form)
                return badRequest("bad_request", "The body is not a form of attributes followed by the file");
            if (form->file.size() > directUploadLimit_)
                return tooLarge();
            auto id = idIn(request.path, 2);
            auto found = items_.find(id);
            if (found == items_.end() || found->second.folder)
                return notFound();
            if (auto refused = staleEtag(request, found->second))
                return *refused;
            found->second.content = form->file;
            ++found->second.versions;
            ++found->second.etag;
            return created(id);
        });
        api("PUT", "/2.0/files/[^/]+", "update", [this](const FakeHttpServer::Request& request) {
            auto id = idIn(request.path, 2);
            auto found = items_.find(id);
            if (found == items_.end() || found->second.folder)
                return notFound();
            if (lower(request.header("content-type")).rfind("application/json", 0) != 0)
                return badRequest("bad_request", "The body must be JSON");
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (!body.is_object())
                return badRequest("bad_request", "The body must be JSON");
            if (auto refused = staleEtag(request, found->second))
                return *refused;
            auto parentId = found->second.parentId;
            if (body.contains("parent"))
                parentId = body["parent"].is_object() ? body["parent"].value("id", "") : std::string();
            auto parent = items_.find(parentId);
            if (parent == items_.end() || !parent->second.folder)
                return notFound();
            auto name = body.value("name", found->second.name);
            for (const auto& other : order_) {
                if (other != id && items_.at(other).parentId == parentId && lower(items_.at(other).name) == lower(name))
                    return conflict(parentId, items_.at(other).name);
            }
            found->second.parentId = parentId;
            found->second.name = name;
            ++found->second.etag;
            ++renames_;
            return FakeHttpServer::Reply::json(itemJson(id).dump());
        });
        api("DELETE", "/2.0/files/[^/]+", "delete", [this](const FakeHttpServer::Request& request) {
            auto found = items_.find(idIn(request.path, 2));
            if (found == items_.end() || found->second.folder)
                return notFound();
            order_.erase(std::find(order_.begin(), order_.end(), found->first));
            items_.erase(found);
            return FakeHttpServer::Reply::text("", 204);
        });
        api("POST", "/2.0/files/upload_sessions", "session", [this](const FakeHttpServer::Request& request) {
            return createSession(request, "");
        });
        api("POST", "/2.0/files/[^/]+/upload_sessions", "session", [this](const FakeHttpServer::Request& request) {
            auto id = idIn(request.path, 2);
            auto found = items_.find(id);
            if (found == items_.end() || found->second.folder)
                return notFound();
            return createSession(request, id);
        });
        api("PUT", "/2.0/files/upload_sessions/[^/]+", "part",
            [this](const FakeHttpServer::Request& request) { return uploadPart(request); });
        // List parts (reference/get-files-upload-sessions-id-parts): the
        // parts the session holds, in the order of their offsets.
        api("GET", "/2.0/files/upload_sessions/[^/]+/parts", "parts", [this](const FakeHttpServer::Request& request) {
            auto found = sessions_.find(idIn(request.path, 3));
            if (found == sessions_.end())
                return notFound();
            nlohmann::json entries = nlohmann::json::array();
            for (const auto& [offset, part] : found->second.parts)
                entries.push_back(partJson(part));
            return FakeHttpServer::Reply::json(nlohmann::json { { "entries", entries }, { "limit", 1000 }, { "offset", 0 },
                { "total_count", entries.size() } }
                                                   .dump());
        });
        api("POST", "/2.0/files/upload_sessions/[^/]+/commit", "commit",
            [this](const FakeHttpServer::Request& request) { return commit(request); });
        api("DELETE", "/2.0/files/upload_sessions/[^/]+", "abort", [this](const FakeHttpServer::Request& request) {
            if (!sessions_.erase(idIn(request.path, 3)))
                return notFound();
            return FakeHttpServer::Reply::text("", 204);
        });
    }

    services::box::BoxEndpoints endpoints() const { return { server.url("/authorize"), server.url(), server.url() }; }

    // Returns the new item's id.
    std::string addFolder(const std::string& parentId, const std::string& name)
    {
        std::lock_guard lock(mutex_);
        return addLocked(parentId, Item { parentId, true, name, {}, 1 });
    }
    std::string addFile(const std::string& parentId, const std::string& name, const std::string& content)
    {
        std::lock_guard lock(mutex_);
        return addLocked(parentId, Item { parentId, false, name, content, 1 });
    }
    std::optional<Item> item(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        auto found = items_.find(id);
        return found == items_.end() ? std::nullopt : std::optional<Item>(found->second);
    }
    // The id of the item of that name in the folder, or "".
    std::string idOf(const std::string& parentId, const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        return idOfLocked(parentId, name);
    }
    // Every request from now on gets this status (0: back to normal).
    void failWith(int status)
    {
        std::lock_guard lock(mutex_);
        failStatus_ = status;
    }
    // The next `times` requests of the kind get the fault. Kinds: "items",
    // "info" (a file's information), "download" (the API's answer), "content"
    // (the content's own address), "upload", "session", "part", "commit",
    // "delete".
    void inject(const std::string& kind, Fault fault, int times = 1)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i)
            faults_[kind].push_back(fault);
    }
    void clearFaults()
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    void setSizes(std::size_t directUploadLimit, std::int64_t chunkedMinimum, std::int64_t partSize)
    {
        std::lock_guard lock(mutex_);
        directUploadLimit_ = directUploadLimit;
        chunkedMinimum_ = chunkedMinimum;
        partSize_ = partSize;
    }
    // How many renames and moves the service carried out.
    int renames() const
    {
        std::lock_guard lock(mutex_);
        return renames_;
    }
    // Someone else saves a new version of the file.
    void changeFile(const std::string& id, const std::string& content)
    {
        std::lock_guard lock(mutex_);
        items_.at(id).content = content;
        ++items_.at(id).versions;
        ++items_.at(id).etag;
    }
    std::size_t openSessions() const
    {
        std::lock_guard lock(mutex_);
        return sessions_.size();
    }

    // Puts tokens for the account into the store, as a finished sign-in does.
    static void signIn(services::auth::SecretStore& store)
    {
        services::auth::OAuthTokens tokens;
        tokens.accessToken = AccessToken;
        tokens.refreshToken = "box-refresh-1";
        tokens.tokenType = "bearer";
        store.store(services::box::BoxClient::SecretService, "default", tokens.serialized());
    }

    // The SHA-1 of the bytes, raw.
    static std::string sha1(const std::string& bytes)
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr);
        return std::string(reinterpret_cast<const char*>(digest.data()), length);
    }

    FakeHttpServer server;

private:
    struct Form {
        nlohmann::json attributes;
        std::string file;
    };
    struct Part {
        std::string id;
        std::int64_t offset = 0;
        std::string bytes;
    };
    struct Session {
        std::string folderId;
        std::string fileId;
        std::string name;
        std::int64_t size = 0;
        std::int64_t partSize = 0;
        std::map<std::int64_t, Part> parts;
    };

    static std::string errorJson(int status, const std::string& code, const std::string& message)
    {
        return nlohmann::json { { "type", "error" }, { "status", status }, { "code", code }, { "message", message },
            { "request_id", "fake-request" } }
            .dump();
    }

    // Every reply closes its connection, so the shared HTTP client keeps no
    // connection that would hold the server open when a test ends.
    void on(const std::string& method, const std::string& path, const std::string& kind, FakeHttpServer::Handler handler,
        bool authorized = false)
    {
        server.route(method, path, [this, kind, authorized, handler = std::move(handler)](const FakeHttpServer::Request& request) {
            std::lock_guard lock(mutex_);
            auto reply = answer(request, kind, authorized, handler);
            reply.headers.emplace_back("Connection", "close");
            return reply;
        });
    }

    void api(const std::string& method, const std::string& path, const std::string& kind, FakeHttpServer::Handler handler)
    {
        on(method, path, kind, std::move(handler), /*authorized=*/true);
    }

    FakeHttpServer::Reply answer(const FakeHttpServer::Request& request, const std::string& kind, bool authorized,
        const FakeHttpServer::Handler& handler)
    {
        std::optional<Fault> fault;
        if (auto queued = faults_.find(kind); queued != faults_.end() && !queued->second.empty()) {
            fault = queued->second.front();
            queued->second.pop_front();
        }
        auto faultReply = [&fault] {
            FakeHttpServer::Reply reply = FakeHttpServer::Reply::json(fault->body, fault->status);
            reply.contentType = fault->contentType;
            reply.headers = fault->headers;
            return reply;
        };
        if (fault && fault->dropped)
            return FakeHttpServer::Reply::truncated(R"({"type":"error"})", 0);
        if (fault && fault->shortBody) {
            auto reply = handler(request);
            reply.body.resize(reply.body.size() / 2);
            return reply;
        }
        if (fault && !fault->truncated && !fault->afterWork)
            return faultReply();
        if (failStatus_ != 0)
            return FakeHttpServer::Reply::json(errorJson(failStatus_, "internal_server_error", "Internal Server Error"),
                failStatus_);
        if (authorized && request.header("authorization") != std::string("Bearer ") + AccessToken) {
            auto reply = FakeHttpServer::Reply::text("", 401);
            reply.headers.emplace_back("WWW-Authenticate", R"(Bearer realm="Service", error="invalid_token")");
            return reply;
        }
        auto reply = handler(request);
        if (fault && fault->afterWork)
            return faultReply();
        if (fault && reply.status >= 200 && reply.status < 300 && !reply.body.empty()) {
            reply.declaredLength = reply.body.size();
            reply.body.resize(reply.body.size() / 2);
        }
        return reply;
    }

    std::string addLocked(const std::string& parentId, Item item)
    {
        auto id = std::to_string(++lastId_);
        item.parentId = parentId;
        items_[id] = std::move(item);
        order_.push_back(id);
        return id;
    }

    std::string idOfLocked(const std::string& parentId, const std::string& name) const
    {
        for (const auto& id : order_) {
            if (items_.at(id).parentId == parentId && items_.at(id).name == name)
                return id;
        }
        return {};
    }

    // The path's segment at the index, counting the first as 0.
    static std::string idIn(const std::string& path, std::size_t index)
    {
        std::size_t start = 1;
        for (std::size_t i = 0; i < index; ++i)
            start = path.find('/', start) + 1;
        auto end = path.find('/', start);
        return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    static std::string lower(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // The form of an upload: its attributes part, then its file part.
    static std::optional<Form> formOf(const FakeHttpServer::Request& request)
    {
        const auto type = request.header("content-type");
        const auto at = type.find("boundary=");
        if (lower(type).rfind("multipart/form-data;", 0) != 0 || at == std::string::npos)
            return std::nullopt;
        const std::string delimiter = "--" + type.substr(at + 9);
        const std::string& body = request.body;
        auto part = [&](const std::string& name, std::size_t from) -> std::optional<std::pair<std::string, std::size_t>> {
            auto field = body.find("name=\"" + name + "\"", from);
            if (field == std::string::npos)
                return std::nullopt;
            auto start = body.find("\r\n\r\n", field);
            if (start == std::string::npos)
                return std::nullopt;
            start += 4;
            auto end = body.find("\r\n" + delimiter, start);
            if (end == std::string::npos)
                return std::nullopt;
            return std::make_pair(body.substr(start, end - start), field);
        };
        if (body.rfind(delimiter + "\r\n", 0) != 0 || body.size() < delimiter.size() + 4
            || body.compare(body.size() - delimiter.size() - 4, std::string::npos, delimiter + "--\r\n") != 0)
            return std::nullopt;
        auto attributes = part("attributes", 0);
        auto file = part("file", 0);
        if (!attributes || !file || attributes->second > file->second)
            return std::nullopt;
        Form form;
        form.attributes = nlohmann::json::parse(attributes->first, nullptr, false);
        if (!form.attributes.is_object())
            return std::nullopt;
        form.file = file->first;
        return form;
    }

    std::optional<FakeHttpServer::Reply> staleEtag(const FakeHttpServer::Request& request, const Item& item) const
    {
        if (request.headers.count("if-match") == 0 || request.header("if-match") == std::to_string(item.etag))
            return std::nullopt;
        return FakeHttpServer::Reply::json(errorJson(412, "precondition_failed", "The resource has been modified. "
                                                                                 "Please retrieve the resource again and retry"),
            412);
    }
    static FakeHttpServer::Reply notFound() { return FakeHttpServer::Reply::json(errorJson(404, "not_found", "Not Found"), 404); }
    static FakeHttpServer::Reply badRequest(const std::string& code, const std::string& message)
    {
        return FakeHttpServer::Reply::json(errorJson(400, code, message), 400);
    }
    // The conflict error names the file in the way, with its SHA-1
    // (reference/resources/conflict-error).
    FakeHttpServer::Reply conflict(const std::string& parentId, const std::string& name) const
    {
        auto body = nlohmann::json::parse(errorJson(409, "item_name_in_use", "Item with the same name already exists"));
        const auto id = idOfLocked(parentId, name);
        const auto hex = sha1Hex(items_.at(id).content);
        body["context_info"] = { { "conflicts",
            { { { "type", "file" }, { "id", id }, { "name", name }, { "etag", "1" }, { "sequence_id", "1" },
                { "sha1", hex } } } } };
        return FakeHttpServer::Reply::json(body.dump(), 409);
    }
    static std::string sha1Hex(const std::string& bytes)
    {
        std::string hex;
        for (unsigned char c : sha1(bytes)) {
            static const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    static FakeHttpServer::Reply tooLarge()
    {
        return FakeHttpServer::Reply::json(errorJson(413, "request_entity_too_large", "Request Entity Too Large"), 413);
    }

    nlohmann::json itemJson(const std::string& id) const
    {
        const auto& item = items_.at(id);
        services::box::BoxItem box;
        box.id = id;
        box.type = item.folder ? "folder" : "file";
        box.name = item.name;
        box.size = static_cast<std::int64_t>(item.content.size());
        box.etag = std::to_string(item.etag);
        auto json = box.toJson();
        // The service gives dates in its own zone.
        json["modified_at"] = offsetTimestamp(ModifiedAt + std::stoll(id));
        return json;
    }

    static std::string offsetTimestamp(std::int64_t seconds)
    {
        std::time_t local = static_cast<std::time_t>(seconds - 8 * 3600);
        std::tm parts {};
        gmtime_r(&local, &parts);
        char text[40];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S-08:00", &parts);
        return text;
    }

    FakeHttpServer::Reply created(const std::string& id) const
    {
        return FakeHttpServer::Reply::json(
            nlohmann::json { { "total_count", 1 }, { "entries", nlohmann::json::array({ itemJson(id) }) } }.dump(), 201);
    }

    FakeHttpServer::Reply listFolder(const std::string& folderId, const FakeHttpServer::Request& request)
    {
        auto folder = items_.find(folderId);
        if (folder == items_.end() || !folder->second.folder)
            return notFound();
        std::vector<std::string> children;
        for (const auto& id : order_) {
            if (items_.at(id).parentId == folderId)
                children.push_back(id);
        }
        const std::size_t offset = std::stoul(request.param("offset").empty() ? "0" : request.param("offset"));
        const std::size_t limit = std::stoul(request.param("limit").empty() ? "100" : request.param("limit"));
        if (limit > 1000)
            return badRequest("bad_request", "limit must be at most 1000");
        const auto fields = "," + request.param("fields") + ",";
        nlohmann::json entries = nlohmann::json::array();
        for (std::size_t i = offset; i < children.size() && i < offset + limit; ++i) {
            entries.push_back(itemJson(children[i]));
            if (fields.find(",sha1,") != std::string::npos && !items_.at(children[i]).folder)
                entries.back()["sha1"] = sha1Hex(items_.at(children[i]).content);
        }
        return FakeHttpServer::Reply::json(nlohmann::json { { "total_count", children.size() }, { "entries", entries },
            { "offset", offset }, { "limit", limit } }
                                               .dump());
    }

    FakeHttpServer::Reply createSession(const FakeHttpServer::Request& request, const std::string& fileId)
    {
        if (lower(request.header("content-type")).rfind("application/json", 0) != 0)
            return badRequest("bad_request", "The body must be JSON");
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object())
            return badRequest("bad_request", "The body must be JSON");
        Session session;
        session.fileId = fileId;
        if (fileId.empty()) {
            session.folderId = body.value("folder_id", "");
            session.name = body.value("file_name", "");
            if (session.folderId.empty())
                return badRequest("missing_destination", "No folder_id was provided");
            if (session.name.empty())
                return badRequest("missing_file_name", "No file_name was provided");
            auto folder = items_.find(session.folderId);
            if (folder == items_.end() || !folder->second.folder)
                return notFound();
            if (!idOfLocked(session.folderId, session.name).empty())
                return conflict(session.folderId, session.name);
        }
        if (!body.contains("file_size") || !body["file_size"].is_number_integer())
            return badRequest("missing_file_size", "No file_size was provided");
        session.size = body["file_size"].get<std::int64_t>();
        if (session.size < chunkedMinimum_)
            return badRequest("file_size_too_small", "The file is below the minimum size for chunked uploads");
        session.partSize = partSize_;
        auto id = "S" + std::to_string(++lastSession_);
        const auto base = server.url("/2.0/files/upload_sessions/" + id);
        nlohmann::json answer = { { "id", id }, { "type", "upload_session" },
            { "session_expires_at", "2012-12-12T10:53:43-08:00" }, { "part_size", session.partSize },
            { "total_parts", (session.size + session.partSize - 1) / session.partSize }, { "num_parts_processed", 0 },
            { "session_endpoints",
                { { "upload_part", base }, { "commit", base + "/commit" }, { "abort", base },
                    { "list_parts", base + "/parts" }, { "status", base }, { "log_event", base + "/log" } } } };
        sessions_[id] = std::move(session);
        return FakeHttpServer::Reply::json(answer.dump(), 201);
    }

    static std::optional<std::string> digestOf(const FakeHttpServer::Request& request)
    {
        const auto digest = request.header("digest");
        if (digest.rfind("sha=", 0) != 0)
            return std::nullopt;
        std::array<unsigned char, 64> raw {};
        const int length = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(digest.data() + 4),
            static_cast<int>(digest.size() - 4));
        // Base64 of 20 bytes decodes to 21 with its padding.
        if (length < 20)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(raw.data()), 20);
    }

    FakeHttpServer::Reply uploadPart(const FakeHttpServer::Request& request)
    {
        auto found = sessions_.find(idIn(request.path, 3));
        if (found == sessions_.end())
            return notFound();
        auto& session = found->second;
        if (lower(request.header("content-type")) != "application/octet-stream")
            return badRequest("bad_request", "A part is sent as application/octet-stream");
        auto digest = digestOf(request);
        if (!digest || *digest != sha1(request.body))
            return FakeHttpServer::Reply::json(errorJson(412, "precondition_failed", "The digest does not match the part"), 412);
        long long first = 0;
        long long last = 0;
        long long total = 0;
        if (std::sscanf(request.header("content-range").c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) != 3
            || total != session.size || first % session.partSize != 0 || last < first
            || last - first + 1 != static_cast<long long>(request.body.size())
            || (last - first + 1 != session.partSize && last != total - 1) || last >= total)
            return FakeHttpServer::Reply::json(errorJson(416, "range_not_satisfiable", "The range is not that of a part"), 416);
        if (session.parts.count(first))
            return FakeHttpServer::Reply::json(errorJson(416, "range_not_satisfiable", "The part was uploaded already"), 416);
        Part part { "P" + std::to_string(first), first, request.body };
        session.parts[first] = part;
        return FakeHttpServer::Reply::json(nlohmann::json { { "part", partJson(part) } }.dump());
    }

    static nlohmann::json partJson(const Part& part)
    {
        std::string hex;
        for (unsigned char c : sha1(part.bytes)) {
            static const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return { { "part_id", part.id }, { "offset", part.offset }, { "size", part.bytes.size() }, { "sha1", hex } };
    }

    FakeHttpServer::Reply commit(const FakeHttpServer::Request& request)
    {
        const auto id = idIn(request.path, 3);
        auto found = sessions_.find(id);
        if (found == sessions_.end())
            return notFound();
        auto& session = found->second;
        if (lower(request.header("content-type")).rfind("application/json", 0) != 0)
            return badRequest("bad_request", "The body must be JSON");
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        nlohmann::json expected = nlohmann::json::array();
        std::string whole;
        for (const auto& [offset, part] : session.parts) {
            expected.push_back(partJson(part));
            whole += part.bytes;
        }
        if (!body.is_object() || body.value("parts", nlohmann::json()) != expected
            || static_cast<std::int64_t>(whole.size()) != session.size)
            return badRequest("bad_request", "The parts do not make up the file");
        auto digest = digestOf(request);
        if (!digest || *digest != sha1(whole))
            return FakeHttpServer::Reply::json(errorJson(412, "precondition_failed", "The digest does not match the file"), 412);
        std::string fileId = session.fileId;
        if (!fileId.empty() && items_.count(fileId)) {
            if (auto refused = staleEtag(request, items_.at(fileId)))
                return *refused;
        }
        if (fileId.empty()) {
            fileId = addLocked(session.folderId, Item { session.folderId, false, session.name, whole, 1 });
        } else {
            items_[fileId].content = whole;
            ++items_[fileId].versions;
            ++items_[fileId].etag;
        }
        sessions_.erase(found);
        return created(fileId);
    }

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::vector<std::string> order_;
    std::map<std::string, std::string> downloadUrls_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, std::deque<Fault>> faults_;
    int lastId_ = 100;
    int renames_ = 0;
    int lastSession_ = 0;
    int downloads_ = 0;
    int failStatus_ = 0;
    std::size_t directUploadLimit_ = 50 * 1024 * 1024;
    std::int64_t chunkedMinimum_ = 20 * 1024 * 1024;
    std::int64_t partSize_ = 8 * 1024 * 1024;
};

}  // namespace orvanta::test
