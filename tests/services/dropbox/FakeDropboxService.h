#pragma once

#include "services/auth/OAuthTokens.h"
#include "services/auth/SecretStore.h"
#include "services/dropbox/DropboxClient.h"
#include "services/dropbox/DropboxEndpoints.h"
#include "services/dropbox/DropboxTypes.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvanta::test {

// A Dropbox account on 127.0.0.1: the token endpoint and the files routes over
// an in-memory tree of folders and files with revisions. Listings come in pages
// of pageSize entries. Requests without the account's token get 401.
class FakeDropboxService {
public:
    static constexpr const char* AccessToken = "access-token-1";
    static constexpr const char* AppKey = "abcdefghij12345";

    struct Item {
        bool folder = false;
        std::string content;
        std::string rev;
    };

    FakeDropboxService()
    {
        addFolder("");
        // Every reply closes its connection, so the shared HTTP client keeps no
        // connection that would hold the server open when a test ends.
        on("/oauth2/token", [](const FakeHttpServer::Request& request) {
            if (request.param("code") != "good-code" && request.param("grant_type") != "refresh_token")
                return FakeHttpServer::Reply::json(R"({"error":"invalid_grant"})", 400);
            return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", AccessToken },
                { "token_type", "bearer" }, { "expires_in", 14400 }, { "refresh_token", "refresh-1" },
                { "account_id", "dbid:1" } }
                                                   .dump());
        });
        on("/2/files/list_folder", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] { return listFolder(jsonOf(request.body).value("path", "?"), 0); });
        });
        on("/2/files/list_folder/continue", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto cursor = jsonOf(request.body).value("cursor", "");
                auto colon = cursor.find(':');
                return listFolder(cursor.substr(colon + 1), std::stoul(cursor.substr(0, colon)));
            });
        });
        on("/2/files/download", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto path = jsonOf(request.header("dropbox-api-arg")).value("path", "");
                auto found = items_.find(path);
                if (found == items_.end() || found->second.folder)
                    return routeError("path/not_found/");
                auto reply = FakeHttpServer::Reply::text(found->second.content);
                reply.contentType = "application/octet-stream";
                reply.headers.emplace_back("Dropbox-API-Result",
                    services::dropbox::dropboxHeaderArgument(metadata(path, found->second)));
                return reply;
            });
        });
        on("/2/files/upload", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto argument = jsonOf(request.header("dropbox-api-arg"));
                auto path = argument.value("path", "");
                auto found = items_.find(path);
                std::string mode = argument.contains("mode") ? argument["mode"].value(".tag", "") : "add";
                if (mode == "add" && found != items_.end())
                    return routeError("path/conflict/file/");
                if (mode == "update"
                    && (found == items_.end() || found->second.rev != argument["mode"].value("update", "")))
                    return routeError("path/conflict/file/");
                auto& item = items_[path];
                item = Item { false, request.body, "rev" + std::to_string(++revisions_) };
                return FakeHttpServer::Reply::json(metadata(path, item).dump());
            });
        });
        on("/2/files/delete_v2", [this](const FakeHttpServer::Request& request) {
            return guarded(request, [&] {
                auto path = jsonOf(request.body).value("path", "");
                auto found = items_.find(path);
                if (found == items_.end() || path.empty())
                    return routeError("path_lookup/not_found/");
                auto answer = nlohmann::json { { "metadata", metadata(path, found->second) } };
                items_.erase(found);
                return FakeHttpServer::Reply::json(answer.dump());
            });
        });
    }

    services::dropbox::DropboxEndpoints endpoints() const
    {
        return { server.url("/oauth2/authorize"), server.url(), server.url() };
    }

    void addFolder(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        items_[path] = Item { true, {}, {} };
    }
    // Returns the file's revision.
    std::string addFile(const std::string& path, const std::string& content)
    {
        std::lock_guard lock(mutex_);
        auto rev = "rev" + std::to_string(++revisions_);
        items_[path] = Item { false, content, rev };
        return rev;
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

    FakeHttpServer server;

private:
    void on(const std::string& path, FakeHttpServer::Handler handler)
    {
        server.route("POST", path, [handler = std::move(handler)](const FakeHttpServer::Request& request) {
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
            return FakeHttpServer::Reply::json(R"({"error_summary":"other/"})", failStatus_);
        if (request.header("authorization") != std::string("Bearer ") + AccessToken)
            return FakeHttpServer::Reply::json(R"({"error_summary":"invalid_access_token/"})", 401);
        return body();
    }

    static nlohmann::json jsonOf(const std::string& text)
    {
        auto json = nlohmann::json::parse(text, nullptr, false);
        return json.is_object() ? json : nlohmann::json::object();
    }

    static FakeHttpServer::Reply routeError(const std::string& summary)
    {
        return FakeHttpServer::Reply::json(nlohmann::json { { "error_summary", summary + ".." } }.dump(), 409);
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
        meta.id = "id:" + path;
        meta.rev = item.rev;
        meta.size = static_cast<std::int64_t>(item.content.size());
        meta.serverModified = platform::Date::fromSecondsSince1970(ModifiedAt);
        return meta.toJson();
    }

    FakeHttpServer::Reply listFolder(const std::string& path, std::size_t start)
    {
        auto folder = items_.find(path);
        if (folder == items_.end() || !folder->second.folder)
            return routeError("path/not_found/");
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

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::vector<std::string> deleted_;
    int revisions_ = 0;
    int failStatus_ = 0;
    std::size_t pageSize_ = 100;
};

}  // namespace orvanta::test
