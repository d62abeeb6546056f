#include "services/http/HttpResponse.h"

#include "services/http/HttpError.h"

#include <nlohmann/json.hpp>

namespace services::http {

std::optional<platform::Error> HttpResponse::error() const
{
    if (transportError)
        return transportError;
    if (isSuccess())
        return std::nullopt;
    return HttpError::status(status);
}

bool HttpResponse::isCancelled() const
{
    return transportError && HttpError::isCancellation(*transportError);
}

std::optional<nlohmann::json> HttpResponse::json() const
{
    auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

}  // namespace services::http
