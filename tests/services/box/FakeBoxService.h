#pragma once

#include "services/auth/OAuthTokens.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/box/BoxEndpoints.h"
#include "services/box/BoxTypes.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// A Box account on 127.0.0.1: the token endpoint and the folder and file
// routes over an in-memory tree of items with ids, listed in the order they
// were added. Listings honour limit and offset. Requests without the account's
// token get 401. The API and the upload API share the one server.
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
    };

    FakeBoxService()
    {
        items_["0"] = Item { "", true, "All Files", {}, 1 };
        on("POST", "/oauth2/token", [this](const FakeHttpServer::Request& request) {
            std::lock_guard lock(mutex_);
            if (request.param("client_secret") != ClientSecret
                || (request.param("code") != "good-code" && request.param("grant_type") != "refresh_token"))
                return FakeHttpServer::Reply::json(R"({"error":"invalid_grant"})", 400);
            return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", AccessToken },
                { "token_type", "bearer" }, { "expires_in", 3600 }, { "refresh_token", "box-refresh-1" } }
                                                   .dump());
        });
        on("GET", "/2.0/folders/[^/]+/items", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] { return listFolder(idIn(request.path, 2), request); });
        });
        on("GET", "/2.0/files/[^/]+/content", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto found = items_.find(idIn(request.path, 2));
                if (found == items_.end() || found->second.folder)
                    return notFound();
                auto reply = FakeHttpServer::Reply::text(found->second.content);
                reply.contentType = "application/octet-stream";
                return reply;
            });
        });
        on("POST", "/2.0/files/content", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto attributes = nlohmann::json::parse(part(request, "attributes"), nullptr, false);
                auto parentId = attributes.is_object() && attributes.contains("parent")
                    ? attributes["parent"].value("id", "")
                    : std::string();
                auto name = attributes.is_object() ? attributes.value("name", "") : std::string();
                auto parent = items_.find(parentId);
                if (parent == items_.end() || !parent->second.folder)
                    return notFound();
                for (const auto& id : order_) {
                    if (items_[id].parentId == parentId && items_[id].name == name)
                        return FakeHttpServer::Reply::json(R"({"type":"error","code":"item_name_in_use"})", 409);
                }
                auto id = addLocked(parentId, Item { parentId, false, name, part(request, "file"), 1 });
                return uploaded(id);
            });
        });
        on("POST", "/2.0/files/[^/]+/content", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto id = idIn(request.path, 2);
                auto found = items_.find(id);
                if (found == items_.end() || found->second.folder)
                    return notFound();
                found->second.content = part(request, "file");
                ++found->second.versions;
                return uploaded(id);
            });
        });
        on("DELETE", "/2.0/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto found = items_.find(idIn(request.path, 2));
                if (found == items_.end() || found->second.folder)
                    return notFound();
                order_.erase(std::find(order_.begin(), order_.end(), found->first));
                items_.erase(found);
                auto reply = FakeHttpServer::Reply::text("", 204);
                return reply;
            });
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
        for (const auto& id : order_) {
            if (items_.at(id).parentId == parentId && items_.at(id).name == name)
                return id;
        }
        return {};
    }
    // Every request from now on gets this status (0: back to normal).
    void failWith(int status)
    {
        std::lock_guard lock(mutex_);
        failStatus_ = status;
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

    FakeHttpServer server;

private:
    void on(const std::string& method, const std::string& path, FakeHttpServer::Handler handler)
    {
        // Every reply closes its connection, so the shared HTTP client keeps no
        // connection that would hold the server open when a test ends.
        server.route(method, path, [handler = std::move(handler)](const FakeHttpServer::Request& request) {
            auto reply = handler(request);
            reply.headers.emplace_back("Connection", "close");
            return reply;
        });
    }

    template <typename Body>
    FakeHttpServer::Reply guarded(const FakeHttpServer::Request& request, Body body)
    {
        std::lock_guard lock(mutex_);
        if (failStatus_ != 0)
            return FakeHttpServer::Reply::json(R"({"type":"error","code":"internal_server_error"})", failStatus_);
        if (request.header("authorization") != std::string("Bearer ") + AccessToken)
            return FakeHttpServer::Reply::json(R"({"type":"error","code":"unauthorized"})", 401);
        return body();
    }

    std::string addLocked(const std::string& parentId, Item item)
    {
        auto id = std::to_string(++lastId_);
        item.parentId = parentId;
        items_[id] = std::move(item);
        order_.push_back(id);
        return id;
    }

    // The path's segment at the index, counting "2.0" as 0.
    static std::string idIn(const std::string& path, std::size_t index)
    {
        std::size_t start = 1;
        for (std::size_t i = 0; i < index; ++i)
            start = path.find('/', start) + 1;
        auto end = path.find('/', start);
        return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // One field of a multipart form body.
    static std::string part(const FakeHttpServer::Request& request, const std::string& name)
    {
        auto type = request.header("content-type");
        auto at = type.find("boundary=");
        if (at == std::string::npos)
            return {};
        const std::string delimiter = "\r\n--" + type.substr(at + 9);
        auto field = request.body.find("name=\"" + name + "\"");
        if (field == std::string::npos)
            return {};
        auto start = request.body.find("\r\n\r\n", field);
        if (start == std::string::npos)
            return {};
        start += 4;
        auto end = request.body.find(delimiter, start);
        return request.body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    static FakeHttpServer::Reply notFound()
    {
        return FakeHttpServer::Reply::json(R"({"type":"error","status":404,"code":"not_found","message":"Not Found"})",
            404);
    }

    nlohmann::json itemJson(const std::string& id) const
    {
        const auto& item = items_.at(id);
        services::box::BoxItem box;
        box.id = id;
        box.type = item.folder ? "folder" : "file";
        box.name = item.name;
        box.size = static_cast<std::int64_t>(item.content.size());
        box.modifiedAt = platform::Date::fromSecondsSince1970(static_cast<double>(ModifiedAt + std::stoll(id)));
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

    FakeHttpServer::Reply uploaded(const std::string& id) const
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
        nlohmann::json entries = nlohmann::json::array();
        for (std::size_t i = offset; i < children.size() && i < offset + limit; ++i)
            entries.push_back(itemJson(children[i]));
        return FakeHttpServer::Reply::json(nlohmann::json { { "total_count", children.size() }, { "entries", entries },
            { "offset", offset }, { "limit", limit } }
                                               .dump());
    }

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::vector<std::string> order_;
    int lastId_ = 100;
    int failStatus_ = 0;
};

}  // namespace orvanta::test
