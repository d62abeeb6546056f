#include "services/box/BoxUserClient.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "services/auth/OAuthError.h"
#include "services/auth/OAuthSession.h"
#include "services/auth/PkceFlow.h"
#include "services/http/HttpClient.h"
#include "services/http/HttpError.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <type_traits>

namespace services::box {

namespace {

BoxError errorFromResponse(const http::HttpResponse& response)
{
    BoxError error;
    error.status = response.status;
    if (response.transportError) {
        const bool signIn = response.transportError->domain() == auth::OAuthError::Domain;
        error.kind = signIn ? BoxError::Kind::Auth : BoxError::Kind::Transport;
        error.error = *response.transportError;
        return error;
    }
    error.kind = response.status == 401 ? BoxError::Kind::Auth : BoxError::Kind::Http;
    std::string message;
    if (auto json = response.json(); json && json->is_object()) {
        error.code = json->value("code", "");
        message = json->value("message", "");
    }
    error.error = platform::Error(BoxError::Domain, response.status,
        message.empty() ? "The Box service did not accept the request." : message);
    return error;
}

BoxError badResponse()
{
    BoxError error;
    error.kind = BoxError::Kind::BadResponse;
    error.error = http::HttpError::make(http::HttpError::BadServerResponse);
    return error;
}

template <typename Completion>
void failSoon(Completion completion, BoxError error)
{
    platform::MainQueue::main().async([completion = std::move(completion), error = std::move(error)] {
        if constexpr (std::is_invocable_v<Completion, std::optional<BoxError>>)
            completion(error);
        else
            completion(std::nullopt, error);
    });
}

}  // namespace

BoxUserClient::BoxUserClient(BoxEndpoints endpoints, http::HttpClient& http, std::shared_ptr<auth::OAuthSession> session)
    : endpoints_(std::move(endpoints))
    , http_(http)
    , session_(std::move(session))
{
}

void BoxUserClient::send(http::HttpRequest request, ResponseHandler handler, Progress progress)
{
    // The request keeps this client alive until it ends, so its completion always comes.
    session_->sendAuthorized(http_, std::move(request),
        [self = shared_from_this(), handler = std::move(handler)](http::HttpResponse response) {
            handler(std::move(response));
        },
        std::move(progress));
}

void BoxUserClient::folderItems(const std::string& folderId, ItemsCompletion completion, std::int64_t pageSize)
{
    fetchPage(folderId, 0, pageSize, {}, std::move(completion));
}

void BoxUserClient::fetchPage(const std::string& folderId, std::int64_t offset, std::int64_t pageSize,
    std::vector<BoxItem> gathered, ItemsCompletion completion)
{
    auto url = endpoints_.apiUrl + "/2.0/folders/" + platform::Url::percentEncode(folderId, "") + "/items?fields="
        + AllItemFields + "&limit=" + std::to_string(pageSize) + "&offset=" + std::to_string(offset);
    auto handle = [self = shared_from_this(), folderId, offset, pageSize, gathered = std::move(gathered),
                      completion = std::move(completion)](http::HttpResponse response) mutable {
        if (!response.isSuccess()) {
            completion({}, errorFromResponse(response));
            return;
        }
        auto json = response.json();
        auto page = json ? BoxItemPage::fromJson(*json) : std::nullopt;
        if (!page) {
            completion({}, badResponse());
            return;
        }
        const auto received = static_cast<std::int64_t>(json->at("entries").size());
        for (auto& item : page->entries)
            gathered.push_back(std::move(item));
        const std::int64_t next = offset + received;
        if (received == 0 || next >= page->totalCount) {
            completion(std::move(gathered), std::nullopt);
            return;
        }
        self->fetchPage(folderId, next, pageSize, std::move(gathered), std::move(completion));
    };
    send(http::HttpRequest::get(url), std::move(handle));
}

void BoxUserClient::downloadFile(const std::string& fileId, const std::string& localPath, ErrorCompletion completion,
    Progress progress)
{
    auto request = http::HttpRequest::get(
        endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "") + "/content");
    request.responseFile = localPath;
    send(std::move(request),
        [completion = std::move(completion)](http::HttpResponse response) {
            if (!response.isSuccess())
                completion(errorFromResponse(response));
            else
                completion(std::nullopt);
        },
        std::move(progress));
}

void BoxUserClient::uploadNewFile(const std::string& folderId, const std::string& localPath, const std::string& name,
    FileCompletion completion, Progress progress)
{
    nlohmann::json attributes = { { "name", name }, { "parent", { { "id", folderId } } } };
    upload(endpoints_.uploadUrl + "/2.0/files/content", attributes, localPath, name, std::move(completion),
        std::move(progress));
}

void BoxUserClient::uploadNewVersion(const std::string& fileId, const std::string& localPath, FileCompletion completion,
    Progress progress)
{
    upload(endpoints_.uploadUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "") + "/content",
        nlohmann::json::object(), localPath, "file", std::move(completion), std::move(progress));
}

void BoxUserClient::upload(const std::string& url, const nlohmann::json& attributes, const std::string& localPath,
    const std::string& name, FileCompletion completion, Progress progress)
{
    // The service takes a form with the attributes and the file; the file is
    // read whole to build it.
    std::ifstream in(localPath, std::ios::binary);
    if (!in) {
        BoxError error;
        error.kind = BoxError::Kind::Transport;
        error.error = http::HttpError::make(http::HttpError::CannotOpenFile);
        failSoon(std::move(completion), std::move(error));
        return;
    }
    std::stringstream content;
    content << in.rdbuf();
    const std::string boundary = "orvanta-" + auth::PkceFlow::randomToken(12);
    std::string quotedName;
    for (char c : name)
        quotedName += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
    http::HttpRequest request;
    request.method = "POST";
    request.url = url;
    // Media types are case-insensitive; this spelling also keeps HTTP servers
    // that pre-parse forms from taking the body apart before it is read whole.
    request.headers.set("Content-Type", "Multipart/Form-Data; boundary=" + boundary);
    request.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"attributes\"\r\n\r\n" + attributes.dump()
        + "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + quotedName
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content.str() + "\r\n--" + boundary + "--\r\n";
    auto handle = [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess()) {
            completion(std::nullopt, errorFromResponse(response));
            return;
        }
        auto json = response.json();
        std::optional<BoxItem> file;
        if (json && json->is_object() && json->contains("entries") && (*json)["entries"].is_array()
            && !(*json)["entries"].empty())
            file = BoxItem::fromJson((*json)["entries"][0]);
        if (!file)
            completion(std::nullopt, badResponse());
        else
            completion(std::move(file), std::nullopt);
    };
    send(std::move(request), std::move(handle), std::move(progress));
}

void BoxUserClient::deleteFile(const std::string& fileId, ErrorCompletion completion)
{
    http::HttpRequest request;
    request.method = "DELETE";
    request.url = endpoints_.apiUrl + "/2.0/files/" + platform::Url::percentEncode(fileId, "");
    send(std::move(request), [completion = std::move(completion)](http::HttpResponse response) {
        if (!response.isSuccess())
            completion(errorFromResponse(response));
        else
            completion(std::nullopt);
    });
}

}  // namespace services::box
