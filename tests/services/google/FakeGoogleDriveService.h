#pragma once

#include "services/google/Authorizer.h"
#include "services/google/GoogleDriveEndpoints.h"
#include "services/google/GoogleDriveTypes.h"
#include "platform/base/MainQueue.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// A Google Drive on 127.0.0.1: the files methods of the Drive API (with
// resumable uploads) over an in-memory set of items, each with one parent.
// Listings understand the two queries the storage place sends and come in
// pages of pageSize items. Requests without the account's token get 401.
class FakeGoogleDriveService {
public:
    static constexpr const char* AccessToken = "drive-token-1";
    static constexpr std::int64_t ModifiedAt = 1431445838;  // 2015-05-12T15:50:38Z

    struct Item {
        std::string name;
        std::string mimeType;
        std::string parent;
        std::string content;
        bool sized = true;
        bool shared = false;
        bool trashed = false;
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
        on("GET", "/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            auto found = items_.find(idIn(request.path, 4));
            if (found == items_.end() || request.param("alt") != "media")
                return notFound();
            return FakeHttpServer::Reply::text(found->second.content);
        });
        on("GET", "/drive/v3/files/[^/]+/export", [this](const FakeHttpServer::Request& request) {
            auto found = items_.find(idIn(request.path, 4));
            if (found == items_.end())
                return notFound();
            return FakeHttpServer::Reply::text("exported as " + request.param("mimeType") + ": " + found->second.content);
        });
        on("DELETE", "/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            if (items_.erase(idIn(request.path, 4)) == 0)
                return notFound();
            return FakeHttpServer::Reply::text("", 204);
        });
        on("POST", "/upload/drive/v3/files", [this](const FakeHttpServer::Request& request) {
            return openSession(request, "");
        });
        on("PATCH", "/upload/drive/v3/files/[^/]+", [this](const FakeHttpServer::Request& request) {
            auto id = idIn(request.path, 5);
            if (!items_.count(id))
                return notFound();
            return openSession(request, id);
        });
        on("PUT", "/upload/session/[0-9]+", [this](const FakeHttpServer::Request& request) {
            auto number = std::stoul(idIn(request.path, 3));
            if (number >= sessions_.size())
                return notFound();
            auto [id, metadata] = sessions_[number];
            if (id.empty())
                id = "new-" + std::to_string(++created_);
            auto& item = items_[id];
            if (metadata.contains("name"))
                item.name = metadata["name"].get<std::string>();
            if (metadata.contains("parents"))
                item.parent = metadata["parents"][0].get<std::string>();
            item.mimeType = request.header("content-type");
            item.content = request.body;
            return FakeHttpServer::Reply::json(nlohmann::json { { "id", id } }.dump());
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

    FakeHttpServer server;

private:
    void on(const std::string& method, const std::string& path, FakeHttpServer::Handler handler)
    {
        server.route(method, path, [this, handler = std::move(handler)](const FakeHttpServer::Request& request) {
            std::lock_guard lock(mutex_);
            FakeHttpServer::Reply reply;
            if (failStatus_ != 0)
                reply = FakeHttpServer::Reply::json(R"({"error":{"code":500}})", failStatus_);
            else if (request.header("authorization") != std::string("Bearer ") + AccessToken)
                reply = FakeHttpServer::Reply::json(R"({"error":{"code":401}})", 401);
            else
                reply = handler(request);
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

    static FakeHttpServer::Reply notFound() { return FakeHttpServer::Reply::json(R"({"error":{"code":404}})", 404); }

    FakeHttpServer::Reply openSession(const FakeHttpServer::Request& request, const std::string& id)
    {
        auto metadata = nlohmann::json::parse(request.body, nullptr, false);
        if (!metadata.is_object())
            return FakeHttpServer::Reply::json(R"({"error":{"code":400}})", 400);
        sessions_.emplace_back(id, metadata);
        auto reply = FakeHttpServer::Reply::text("");
        reply.headers.emplace_back("Location", server.url("/upload/session/" + std::to_string(sessions_.size() - 1)));
        return reply;
    }

    FakeHttpServer::Reply list(const FakeHttpServer::Request& request)
    {
        const auto query = request.param("q");
        static const std::string inFolder = "' in parents and trashed = false";
        const bool atRoot = query == "sharedWithMe or 'root' in parents and trashed = false";
        const bool folderQuery = query.size() > inFolder.size() + 1 && query.front() == '\''
            && query.compare(query.size() - inFolder.size(), inFolder.size(), inFolder) == 0;
        if (!atRoot && !folderQuery)
            return FakeHttpServer::Reply::json(R"({"error":{"code":400}})", 400);
        const std::string parent = atRoot ? "root" : query.substr(1, query.size() - inFolder.size() - 1);
        nlohmann::json all = nlohmann::json::array();
        for (const auto& [id, item] : items_) {
            if ((item.parent == parent || (atRoot && item.shared)) && !item.trashed) {
                services::google::DriveFile file;
                file.id = id;
                file.name = item.name;
                file.mimeType = item.mimeType;
                if (item.sized)
                    file.size = static_cast<std::int64_t>(item.content.size());
                file.modifiedTime = platform::Date::fromSecondsSince1970(ModifiedAt);
                file.parents = { item.parent };
                all.push_back(file.toJson());
            }
        }
        const std::size_t start = request.param("pageToken").empty() ? 0 : std::stoul(request.param("pageToken"));
        nlohmann::json page = nlohmann::json::array();
        for (std::size_t i = start; i < all.size() && i < start + pageSize_; ++i)
            page.push_back(all[i]);
        nlohmann::json answer { { "files", page } };
        if (start + pageSize_ < all.size())
            answer["nextPageToken"] = std::to_string(start + pageSize_);
        return FakeHttpServer::Reply::json(answer.dump());
    }

    mutable std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::vector<std::pair<std::string, nlohmann::json>> sessions_;
    int created_ = 0;
    int failStatus_ = 0;
    std::size_t pageSize_ = 100;
};

}  // namespace orvanta::test
