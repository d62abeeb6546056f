#include "services/http/HttpRequest.h"

#include "platform/base/Url.h"

#include <nlohmann/json.hpp>

namespace services::http {

namespace {

const std::string FormKeep;

}  // namespace

HttpRequest HttpRequest::get(std::string url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::json(std::string method, std::string url, const nlohmann::json& body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = body.dump();
    request.headers.set("Content-Type", "application/json");
    return request;
}

HttpRequest HttpRequest::form(std::string url, const std::vector<std::pair<std::string, std::string>>& fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = formEncode(fields);
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

void HttpRequest::setBearerToken(const std::string& token)
{
    headers.set("Authorization", "Bearer " + token);
}

std::string HttpRequest::formEncode(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string text;
    for (const auto& [name, value] : fields) {
        if (!text.empty())
            text += '&';
        text += platform::Url::percentEncode(name, FormKeep);
        text += '=';
        text += platform::Url::percentEncode(value, FormKeep);
    }
    return text;
}

}  // namespace services::http
