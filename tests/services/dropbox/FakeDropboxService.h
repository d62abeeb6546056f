#pragma once

#include "services/auth/OAuthTokens.h"
#include "services/auth/SecretStore.h"
#include "services/dropbox/DropboxClient.h"
#include "services/dropbox/DropboxContentHash.h"
#include "services/dropbox/DropboxEndpoints.h"
#include "services/dropbox/DropboxTypes.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::test {

// A Dropbox account on 127.0.0.1: the token endpoint and the files routes over
// an in-memory tree of folders and files with revisions, as strict as the
// published reference. Its rules, and where each comes from:
//
// "Dropbox for HTTP Developers", Request and response formats
// (dropbox.com/developers/documentation/http/documentation):
// - every route is a POST, authorized with "Authorization: Bearer <token>";
//   a missing or wrong token is 401 with a JSON error_summary
//   ("invalid_access_token/...");
// - RPC routes (list_folder, list_folder/continue, delete_v2) take their
//   arguments as a JSON body, so their Content-Type is application/json;
// - content-upload routes (upload) take the arguments in the Dropbox-API-Arg
//   header and the file as the body, of type application/octet-stream;
// - content-download routes (download) take the arguments in Dropbox-API-Arg,
//   have no body, and answer with the file as the body and its metadata in the
//   Dropbox-API-Result header. A form Content-Type on them (what HTTP
//   libraries add to a bare POST) is refused: 400, 'Bad HTTP "Content-Type"
//   header'.
// - Errors section: 400 is a malformed request, answered in plain text; 409 a
//   route error with a JSON error_summary such as "path/not_found/.."; 429
//   too many requests, with Retry-After; 5xx a fault on the service's side.
// "Encoding for JSON Arguments" (dropbox.com/developers/reference/json-encoding):
// - Dropbox-API-Arg must be HTTP-header safe: 0x7F and every non-ASCII
//   character escaped as \uXXXX. Raw bytes there are refused with 400.
// - 401 is a bad or expired access token, answered with an AuthError such as
//   "expired_access_token/" (the Errors section); a client gets a new one with
//   its refresh token, which a disconnected app's grant no longer gives.
// files/list_folder and files/list_folder/continue (the files routes reference):
// - a listing comes in pages; has_more says whether a further page is to be
//   had with list_folder/continue and the page's cursor.
// files/upload, files/upload_session/start, append_v2 and finish (the files
// routes reference, and UploadError / UploadSessionLookupError):
// - one request carries at most 150 MiB; a larger body is refused with
//   payload_too_large, so larger files go up in an upload session;
// - a session (sequential, the default type) takes its bytes in order: each
//   append and the finish name in their cursor the offset the data goes at,
//   which must be the number of bytes the session holds, or the answer is
//   incorrect_offset with the correct_offset (what a client sees when the
//   answer to a request that arrived was lost);
// - an append with close set is the session's last; a closed session takes no
//   more data (closed);
// - finish commits the session's bytes to the commit's path with its write
//   mode, as files/upload does, and the session is gone afterwards
//   (lookup_failed/not_found);
// - metadata carries the file's content_hash (the Content hash page: SHA-256
//   of each 4 MiB block, then of their digests).
// files/get_metadata: an item's metadata, or path/not_found.
// Paths (the HTTP documentation, "Path formats"; and the files routes'
// path_lower): Dropbox paths are not case-sensitive; an item keeps the case
// it was made with for display.
// files/move_v2 (RelocationArg, RelocationError): moves or renames the item
// at from_path to to_path, the same item with its id and revision; an item at
// to_path is to/conflict, a missing source from_lookup/not_found. "Note that
// we do not currently support case-only renaming": a to_path that names the
// source itself in another case is refused as a conflict with it.
class FakeDropboxService {
public:
    static constexpr const char* AccessToken = "access-token-1";
    static constexpr const char* AppKey = "abcdefghij12345";
    static constexpr std::size_t PayloadLimit = 150 * 1024 * 1024;

    struct Item {
        bool folder = false;
        std::string content;
        std::string rev;
        std::string contentHash;
        // Stays with the item through moves and new revisions.
        std::string id;
    };

    // An answer the service gives in place of the route's own, as the real
    // service does under load or on a fault.
    struct Fault {
        int status = 500;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;
        // The route answers normally but its body stops short of its length.
        bool truncated = false;
        // A download answers normally but with this Dropbox-API-Result header.
        std::optional<std::string> resultHeader;
        // The route answers normally, but its body stops halfway until
        // releaseStalls() (or the client goes away).
        bool stalls = false;
        // The route's own answer, one byte every this many seconds (for at
        // most a minute): a connection that has all but stopped.
        double trickleSeconds = 0;
        // The route does its work, and then this fault answers in its place:
        // an answer lost on its way back.
        bool afterWork = false;

        // 429 with Retry-After, in the JSON shape of the Errors section.
        static Fault tooManyRequests(int seconds)
        {
            Fault fault;
            fault.status = 429;
            fault.contentType = "application/json";
            fault.body = nlohmann::json { { "error_summary", "too_many_requests/.." },
                { "error", { { "reason", { { ".tag", "too_many_requests" } } }, { "retry_after", seconds } } } }
                             .dump();
            fault.headers.emplace_back("Retry-After", std::to_string(seconds));
            return fault;
        }
        static Fault serverError(int status = 500)
        {
            Fault fault;
            fault.status = status;
            fault.body = "Internal Server Error\n";
            return fault;
        }
        static Fault cutShort()
        {
            Fault fault;
            fault.truncated = true;
            return fault;
        }
        static Fault trickle(double seconds)
        {
            Fault fault;
            fault.trickleSeconds = seconds;
            return fault;
        }
        // A 5xx in place of the answer of a request the service carried out.
        static Fault lostAnswer(int status = 503)
        {
            Fault fault = serverError(status);
            fault.afterWork = true;
            return fault;
        }
        static Fault result(std::string header)
        {
            Fault fault;
            fault.resultHeader = std::move(header);
            return fault;
        }
        static Fault stall()
        {
            Fault fault;
            fault.stalls = true;
            return fault;
        }
        // An access token that expired before its time or was revoked: 401
        // with an AuthError (the Errors section: "Bad or expired token").
        static Fault expiredToken()
        {
            Fault fault;
            fault.status = 401;
            fault.contentType = "application/json";
            fault.body = nlohmann::json { { "error_summary", "expired_access_token/.." },
                { "error", { { ".tag", "expired_access_token" } } } }
                             .dump();
            return fault;
        }
    };

    FakeDropboxService()
    {
        addFolder("");
        // The token endpoint (the OAuth guide, dropbox.com/developers/reference/oauth-guide,
        // and /oauth2/token in the HTTP documentation): a form POST; with PKCE
        // and no secret the code grant carries client_id, code, redirect_uri
        // and code_verifier, the refresh grant client_id and refresh_token.
        server.route("POST", "/oauth2/token", [revoked = revoked_, troubled = tokenTrouble_](const FakeHttpServer::Request& request) {
            // The endpoint's own trouble: a 5xx, as the Errors section allows
            // of any route.
            if (troubled->load() > 0) {
                troubled->fetch_sub(1);
                return closing(FakeHttpServer::Reply::text("Service Unavailable\n", 503));
            }
            return closing([&] {
                auto refused = [](const char* error) {
                    return FakeHttpServer::Reply::json(nlohmann::json { { "error", error } }.dump(), 400);
                };
                if (request.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0)
                    return refused("invalid_request");
                if (request.param("client_id") != AppKey)
                    return refused("invalid_client");
                const auto grant = request.param("grant_type");
                if (grant == "authorization_code") {
                    if (request.param("redirect_uri").empty() || request.param("code_verifier").empty())
                        return refused("invalid_request");
                    if (request.param("code") != "good-code")
                        return refused("invalid_grant");
                    // A new grant: the app is connected again.
                    revoked->store(false);
                } else if (grant == "refresh_token") {
                    // A refresh token of an app the user disconnected is
                    // refused like an unknown one (the OAuth guide: invalid_grant).
                    if (request.param("refresh_token") != "refresh-1" || revoked->load())
                        return refused("invalid_grant");
                } else {
                    return refused("unsupported_grant_type");
                }
                return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", AccessToken },
                    { "token_type", "bearer" }, { "expires_in", 14400 }, { "refresh_token", "refresh-1" },
                    { "account_id", "dbid:1" } }
                                                       .dump());
            }());
        });
        rpc("files/list_folder", [this](const nlohmann::json& argument) {
            if (!argument.contains("path") || !argument["path"].is_string())
                return badInput("files/list_folder", "missing required field 'path'");
            return listFolder(argument["path"].get<std::string>(), 0);
        });
        rpc("files/list_folder/continue", [this](const nlohmann::json& argument) {
            auto cursor = argument.value("cursor", "");
            auto colon = cursor.find(':');
            if (colon == std::string::npos || colon == 0
                || cursor.find_first_not_of("0123456789") != colon)
                return routeError("reset/");
            return listFolder(cursor.substr(colon + 1), std::stoul(cursor.substr(0, colon)));
        });
        rpc("files/delete_v2", [this](const nlohmann::json& argument) {
            auto path = argument.value("path", "");
            auto found = items_.find(path);
            if (found == items_.end() || path.empty())
                return routeError("path_lookup/not_found/");
            auto answer = nlohmann::json { { "metadata", metadata(path, found->second) } };
            items_.erase(found);
            return FakeHttpServer::Reply::json(answer.dump());
        });
        content("files/download", Style::Download,
            [this](const nlohmann::json& argument, const FakeHttpServer::Request&) {
                auto path = argument.value("path", "");
                auto found = items_.find(path);
                if (found == items_.end() || found->second.folder)
                    return routeError("path/not_found/");
                auto reply = FakeHttpServer::Reply::text(found->second.content);
                reply.contentType = "application/octet-stream";
                reply.headers.emplace_back("Dropbox-API-Result",
                    services::dropbox::dropboxHeaderArgument(metadata(found->first, found->second)));
                return reply;
            });
        content("files/upload", Style::Upload, [this](const nlohmann::json& argument, const FakeHttpServer::Request& request) {
            if (request.body.size() > PayloadLimit)
                return payloadTooLarge();
            return commit(argument, request.body);
        });
        rpc("files/move_v2", [this](const nlohmann::json& argument) {
            if (!argument.contains("from_path") || !argument.contains("to_path"))
                return badInput("files/move_v2", "missing required field 'from_path' or 'to_path'");
            auto from = argument.value("from_path", "");
            auto to = argument.value("to_path", "");
            auto found = items_.find(from);
            if (found == items_.end() || from.empty())
                return routeError("from_lookup/not_found/");
            if (items_.count(to))
                return routeError("to/conflict/file/");
            auto parent = to.substr(0, to.rfind('/'));
            if (!items_.count(parent) || !items_.at(parent).folder)
                return routeError("to/not_found/");
            if (found->second.folder)
                return badInput("files/move_v2", "only files are moved here");
            auto item = found->second;
            items_.erase(found);
            items_[to] = item;
            ++moves_;
            return FakeHttpServer::Reply::json(nlohmann::json { { "metadata", metadata(to, item) } }.dump());
        });
        rpc("files/get_metadata", [this](const nlohmann::json& argument) {
            auto path = argument.value("path", "");
            auto found = items_.find(path);
            if (found == items_.end() || path.empty())
                return routeError("path/not_found/");
            return FakeHttpServer::Reply::json(metadata(found->first, found->second).dump());
        });
        content("files/upload_session/start", Style::Upload,
            [this](const nlohmann::json& argument, const FakeHttpServer::Request& request) {
                if (request.body.size() > PayloadLimit)
                    return payloadTooLarge();
                if (argument.contains("session_type") && argument["session_type"].value(".tag", "") != "sequential")
                    return badInput("files/upload_session/start", "only sequential sessions are kept here");
                auto id = "session-" + std::to_string(++sessionCount_);
                sessions_[id] = Session { request.body, argument.value("close", false) };
                return FakeHttpServer::Reply::json(nlohmann::json { { "session_id", id } }.dump());
            });
        content("files/upload_session/append_v2", Style::Upload,
            [this](const nlohmann::json& argument, const FakeHttpServer::Request& request) {
                auto cursor = argument.value("cursor", nlohmann::json::object());
                if (!cursor.is_object() || !cursor.contains("session_id") || !cursor["offset"].is_number_unsigned())
                    return badInput("files/upload_session/append_v2", "missing required field 'cursor'");
                if (request.body.size() > PayloadLimit)
                    return payloadTooLarge();
                auto found = sessions_.find(cursor.value("session_id", ""));
                if (found == sessions_.end())
                    return routeError("not_found/", { { ".tag", "not_found" } });
                if (found->second.closed)
                    return routeError("closed/", { { ".tag", "closed" } });
                if (cursor["offset"].get<std::size_t>() != found->second.data.size())
                    return routeError("incorrect_offset/",
                        { { ".tag", "incorrect_offset" }, { "correct_offset", found->second.data.size() } });
                found->second.data += request.body;
                found->second.closed = argument.value("close", false);
                return FakeHttpServer::Reply::json("null");
            });
        content("files/upload_session/finish", Style::Upload,
            [this](const nlohmann::json& argument, const FakeHttpServer::Request& request) {
                auto cursor = argument.value("cursor", nlohmann::json::object());
                auto commitInfo = argument.value("commit", nlohmann::json::object());
                if (!cursor.is_object() || !cursor.contains("session_id") || !cursor["offset"].is_number_unsigned()
                    || !commitInfo.is_object() || !commitInfo.contains("path"))
                    return badInput("files/upload_session/finish", "missing required field 'cursor' or 'commit'");
                if (request.body.size() > PayloadLimit)
                    return payloadTooLarge();
                auto lookupFailed = [](const std::string& tag, nlohmann::json detail = nlohmann::json::object()) {
                    detail[".tag"] = tag;
                    return routeError("lookup_failed/" + tag + "/", { { ".tag", "lookup_failed" }, { "lookup_failed", detail } });
                };
                auto found = sessions_.find(cursor.value("session_id", ""));
                if (found == sessions_.end())
                    return lookupFailed("not_found");
                if (found->second.closed && !request.body.empty())
                    return lookupFailed("closed");
                if (cursor["offset"].get<std::size_t>() != found->second.data.size())
                    return lookupFailed("incorrect_offset", { { "correct_offset", found->second.data.size() } });
                auto reply = commit(commitInfo, found->second.data + request.body);
                if (reply.status == 200)
                    sessions_.erase(found);
                return reply;
            });
    }

    ~FakeDropboxService() { releaseStalls(); }
    FakeDropboxService(const FakeDropboxService&) = delete;
    FakeDropboxService& operator=(const FakeDropboxService&) = delete;

    services::dropbox::DropboxEndpoints endpoints() const
    {
        return { server.url("/oauth2/authorize"), server.url(), server.url() };
    }

    void addFolder(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        items_[path] = Item { true, {}, {}, {} };
    }
    // Returns the file's revision.
    std::string addFile(const std::string& path, const std::string& content)
    {
        std::lock_guard lock(mutex_);
        auto rev = "rev" + std::to_string(++revisions_);
        auto before = items_.find(path);
        auto id = before != items_.end() ? before->second.id : "id:" + std::to_string(++ids_);
        items_.erase(path);
        items_[path] = Item { false, content, rev, services::dropbox::DropboxContentHash::of(content), id };
        return rev;
    }
    void removeItem(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        items_.erase(path);
    }
    void addDeleted(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        deleted_.push_back(path);
    }
    std::optional<Item> item(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto found = items_.find(path);
        return found == items_.end() ? std::nullopt : std::optional<Item>(found->second);
    }
    // Every request from now on gets this status (0: back to normal).
    void failWith(int status)
    {
        std::lock_guard lock(mutex_);
        failStatus_ = status;
    }
    // The next `times` requests to the route ("files/download") get the fault.
    void inject(const std::string& route, Fault fault, int times = 1)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i)
            faults_["/2/" + route].push_back(fault);
    }
    void clearFaults()
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // Lets every stalled answer go on to its end.
    void releaseStalls()
    {
        std::lock_guard lock(gate_->mutex);
        gate_->released = true;
        gate_->changed.notify_all();
    }
    // Answers stalled so far that have sent their first half.
    int stalledAnswers() const
    {
        std::lock_guard lock(gate_->mutex);
        return gate_->stalled;
    }
    // The user disconnected the app: its tokens are refused, the refresh token
    // included, until a new sign-in grants access again.
    void revoke()
    {
        revoked_->store(true);
        std::lock_guard lock(mutex_);
        failStatus_ = 0;
    }
    // How many moves and renames the service carried out.
    int moves() const
    {
        std::lock_guard lock(mutex_);
        return moves_;
    }
    // The paths of every item, in the case each was made with.
    std::vector<std::string> paths() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> all;
        for (const auto& [path, item] : items_)
            all.push_back(path);
        return all;
    }
    // The next `times` token requests are answered 503.
    void troubleTokenEndpoint(int times) { tokenTrouble_->store(times); }
    void setPageSize(std::size_t size)
    {
        std::lock_guard lock(mutex_);
        pageSize_ = size;
    }

    // Puts tokens for the account into the store, as a finished sign-in does.
    static void link(services::auth::SecretStore& store)
    {
        services::auth::OAuthTokens tokens;
        tokens.accessToken = AccessToken;
        tokens.refreshToken = "refresh-1";
        tokens.tokenType = "bearer";
        store.store(services::dropbox::DropboxClient::SecretService, "default", tokens.serialized());
    }

    static constexpr std::int64_t ModifiedAt = 1431445838;  // 2015-05-12T15:50:38Z

private:
    enum class Style { Rpc, Upload, Download };
    using RpcHandler = std::function<FakeHttpServer::Reply(const nlohmann::json&)>;
    using ContentHandler = std::function<FakeHttpServer::Reply(const nlohmann::json&, const FakeHttpServer::Request&)>;

    // Every reply closes its connection, so the shared HTTP client keeps no
    // connection that would hold the server open when a test ends.
    static FakeHttpServer::Reply closing(FakeHttpServer::Reply reply)
    {
        reply.headers.emplace_back("Connection", "close");
        return reply;
    }

    void rpc(const std::string& route, RpcHandler handler)
    {
        on(route, Style::Rpc, [handler = std::move(handler)](const FakeHttpServer::Request& request) {
            auto argument = nlohmann::json::parse(request.body, nullptr, false);
            if (!argument.is_object())
                return badInput(request.path.substr(3), "could not decode input as JSON");
            return handler(argument);
        });
    }

    void content(const std::string& route, Style style, ContentHandler handler)
    {
        on(route, style, [handler = std::move(handler)](const FakeHttpServer::Request& request) {
            const auto arg = request.header("dropbox-api-arg");
            for (unsigned char c : arg) {
                if (c >= 0x7F)
                    return badInput(request.path.substr(3), "Dropbox-API-Arg header is not HTTP header safe");
            }
            auto argument = nlohmann::json::parse(arg, nullptr, false);
            if (!argument.is_object())
                return badInput(request.path.substr(3), "could not decode Dropbox-API-Arg header as JSON");
            return handler(argument, request);
        });
    }

    void on(const std::string& route, Style style, FakeHttpServer::Handler handler)
    {
        const std::string path = "/2/" + route;
        server.route("POST", path, [this, route, path, style, handler = std::move(handler)](const FakeHttpServer::Request& request) {
            std::lock_guard lock(mutex_);
            std::optional<Fault> fault;
            if (auto queued = faults_.find(path); queued != faults_.end() && !queued->second.empty()) {
                fault = queued->second.front();
                queued->second.pop_front();
            }
            if (fault && !fault->truncated && !fault->resultHeader && !fault->stalls && fault->trickleSeconds <= 0
                && !fault->afterWork) {
                FakeHttpServer::Reply reply;
                reply.status = fault->status;
                reply.body = fault->body;
                reply.contentType = fault->contentType;
                reply.headers = fault->headers;
                return closing(reply);
            }
            if (failStatus_ != 0)
                return closing(FakeHttpServer::Reply::json(R"({"error_summary":"other/.."})", failStatus_));
            if (auto refusal = refusedHeaders(request, route, style))
                return closing(*refusal);
            auto reply = handler(request);
            if (fault && fault->afterWork) {
                FakeHttpServer::Reply lost;
                lost.status = fault->status;
                lost.body = fault->body;
                lost.contentType = fault->contentType;
                lost.headers = fault->headers;
                return closing(lost);
            }
            if (fault && fault->stalls && reply.status == 200)
                return closing(stalling(std::move(reply)));
            if (fault && fault->trickleSeconds > 0) {
                const auto interval = std::chrono::duration<double>(fault->trickleSeconds);
                const auto bytes = static_cast<std::size_t>(60 / fault->trickleSeconds);
                reply.chunks = [body = reply.body, interval, bytes](std::size_t index) -> std::optional<std::string> {
                    if (index >= body.size() || index >= bytes)
                        return std::nullopt;
                    std::this_thread::sleep_for(interval);
                    return body.substr(index, 1);
                };
            } else if (fault && fault->resultHeader) {
                for (auto& [name, value] : reply.headers) {
                    if (name == "Dropbox-API-Result")
                        value = *fault->resultHeader;
                }
            } else if (fault && reply.status == 200 && !reply.body.empty()) {
                reply.declaredLength = reply.body.size();
                reply.body.resize(reply.body.size() / 2);
            }
            return closing(reply);
        });
    }

    // The reply's body in two chunks, the second one held back until the
    // stalls are released.
    FakeHttpServer::Reply stalling(FakeHttpServer::Reply reply)
    {
        auto body = std::make_shared<std::string>(std::move(reply.body));
        reply.body.clear();
        reply.chunks = [gate = gate_, body](std::size_t index) -> std::optional<std::string> {
            const std::size_t half = body->size() / 2;
            if (index == 0) {
                std::lock_guard lock(gate->mutex);
                ++gate->stalled;
                return body->substr(0, half);
            }
            if (index > 1)
                return std::nullopt;
            std::unique_lock lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->released; });
            return body->substr(half);
        };
        return reply;
    }

    std::optional<FakeHttpServer::Reply> refusedHeaders(const FakeHttpServer::Request& request,
        const std::string& route, Style style) const
    {
        if (request.header("authorization") != std::string("Bearer ") + AccessToken || revoked_->load())
            return FakeHttpServer::Reply::json(nlohmann::json { { "error_summary", "invalid_access_token/.." },
                { "error", { { ".tag", "invalid_access_token" } } } }
                                                   .dump(),
                401);
        const bool hasType = request.headers.count("content-type") > 0;
        const auto type = request.header("content-type");
        std::vector<std::string> accepted;
        switch (style) {
        case Style::Rpc:
            accepted = { "application/json", "application/json; charset=utf-8", "text/plain; charset=dropbox-cors-hack" };
            break;
        case Style::Upload:
            accepted = { "application/octet-stream", "text/plain; charset=dropbox-cors-hack" };
            break;
        case Style::Download:
            // No body, so no type; an empty or plain-text one is let through.
            if (!hasType || type.empty())
                accepted = { type };
            else
                accepted = { "text/plain", "text/plain; charset=utf-8", "text/plain; charset=dropbox-cors-hack" };
            break;
        }
        if (std::find(accepted.begin(), accepted.end(), type) == accepted.end()) {
            std::string expecting;
            for (const auto& one : accepted)
                expecting += (expecting.empty() ? "\"" : ", \"") + one + "\"";
            return badInput(route, "Bad HTTP \"Content-Type\" header: \"" + type + "\".  Expecting one of " + expecting + ".");
        }
        if (style == Style::Download && !request.body.empty())
            return badInput(route, "this endpoint takes no request body");
        if (style != Style::Rpc && request.headers.count("dropbox-api-arg") == 0)
            return badInput(route, "missing Dropbox-API-Arg header");
        return std::nullopt;
    }

    static FakeHttpServer::Reply badInput(const std::string& route, const std::string& why)
    {
        return FakeHttpServer::Reply::text("Error in call to API function \"" + route + "\": " + why, 400);
    }

    static FakeHttpServer::Reply routeError(const std::string& summary, const nlohmann::json& error = nullptr)
    {
        nlohmann::json body { { "error_summary", summary + ".." } };
        if (!error.is_null())
            body["error"] = error;
        return FakeHttpServer::Reply::json(body.dump(), 409);
    }

    static FakeHttpServer::Reply payloadTooLarge()
    {
        return routeError("payload_too_large/", { { ".tag", "payload_too_large" } });
    }

    // Stores the content at the argument's path under its write mode, as
    // files/upload and a session's finish do.
    FakeHttpServer::Reply commit(const nlohmann::json& argument, std::string content)
    {
        auto path = argument.value("path", "");
        auto found = items_.find(path);
        std::string mode = "add";
        if (argument.contains("mode"))
            mode = argument["mode"].is_string() ? argument["mode"].get<std::string>() : argument["mode"].value(".tag", "");
        if (mode == "add" && found != items_.end())
            return routeError("path/conflict/file/");
        if (mode == "update"
            && (found == items_.end() || !argument["mode"].is_object()
                || found->second.rev != argument["mode"].value("update", "")))
            return routeError("path/conflict/file/");
        auto hash = services::dropbox::DropboxContentHash::of(content);
        auto id = found != items_.end() ? found->second.id : "id:" + std::to_string(++ids_);
        // An item already there keeps the case it has.
        const auto key = found != items_.end() ? found->first : path;
        auto& item = items_[key];
        item = Item { false, std::move(content), "rev" + std::to_string(++revisions_), std::move(hash), id };
        return FakeHttpServer::Reply::json(metadata(key, item).dump());
    }

    static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    static nlohmann::json metadata(const std::string& path, const Item& item)
    {
        services::dropbox::DropboxMetadata meta;
        meta.tag = item.folder ? services::dropbox::DropboxMetadata::Tag::Folder
                               : services::dropbox::DropboxMetadata::Tag::File;
        meta.name = nameOf(path);
        meta.pathDisplay = path;
        meta.pathLower = path;
        std::transform(meta.pathLower.begin(), meta.pathLower.end(), meta.pathLower.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        meta.id = item.id.empty() ? "id:" + meta.pathLower : item.id;
        meta.rev = item.rev;
        meta.size = static_cast<std::int64_t>(item.content.size());
        meta.contentHash = item.contentHash;
        meta.serverModified = platform::Date::fromSecondsSince1970(ModifiedAt);
        return meta.toJson();
    }

    FakeHttpServer::Reply listFolder(const std::string& path, std::size_t start)
    {
        auto folder = items_.find(path);
        if (folder == items_.end())
            return routeError("path/not_found/");
        if (!folder->second.folder)
            return routeError("path/not_folder/");
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& [itemPath, item] : items_) {
            if (!itemPath.empty() && itemPath.rfind('/') == path.size() && itemPath.compare(0, path.size(), path) == 0)
                entries.push_back(metadata(itemPath, item));
        }
        for (const auto& gone : deleted_) {
            if (gone.rfind('/') == path.size() && gone.compare(0, path.size(), path) == 0)
                entries.push_back({ { ".tag", "deleted" }, { "name", nameOf(gone) }, { "path_lower", gone } });
        }
        nlohmann::json page = nlohmann::json::array();
        for (std::size_t i = start; i < entries.size() && i < start + pageSize_; ++i)
            page.push_back(entries[i]);
        const std::size_t next = start + pageSize_;
        return FakeHttpServer::Reply::json(nlohmann::json { { "entries", page },
            { "cursor", std::to_string(next) + ":" + path }, { "has_more", next < entries.size() } }
                                               .dump());
    }

    struct StallGate {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int stalled = 0;
    };

    mutable std::mutex mutex_;
    std::shared_ptr<StallGate> gate_ = std::make_shared<StallGate>();
    std::shared_ptr<std::atomic<bool>> revoked_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> tokenTrouble_ = std::make_shared<std::atomic<int>>(0);
    struct CaseInsensitive {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
        }
    };
    std::map<std::string, Item, CaseInsensitive> items_;
    std::vector<std::string> deleted_;
    int moves_ = 0;
    int ids_ = 0;
    std::map<std::string, std::deque<Fault>> faults_;
    int revisions_ = 0;
    struct Session {
        std::string data;
        bool closed = false;
    };
    std::map<std::string, Session> sessions_;
    int sessionCount_ = 0;
    int failStatus_ = 0;
    std::size_t pageSize_ = 100;

public:
    // Declared last, so that it stops (waiting for the handlers still
    // running) before the state its handlers use goes.
    FakeHttpServer server;
};

}  // namespace orvanta::test
