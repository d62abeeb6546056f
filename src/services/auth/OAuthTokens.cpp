/*
 * Converts between a token endpoint's JSON answer, the stored JSON form and OAuthTokens. Both
 * readers reject input without a string access token and skip fields of the wrong type.
 */
#include "services/auth/OAuthTokens.h"

#include <nlohmann/json.hpp>

namespace services::auth {

std::optional<OAuthTokens> OAuthTokens::fromTokenResponse(
    const nlohmann::json& answer, double now, const OAuthTokens* previous)
{
    if (!answer.is_object() || !answer.contains("access_token") || !answer["access_token"].is_string())
        return std::nullopt;
    OAuthTokens tokens;
    tokens.accessToken = answer["access_token"].get<std::string>();
    // When the answer has no string refresh_token, the previous one is kept; without a previous
    // one it stays empty.
    if (auto it = answer.find("refresh_token"); it != answer.end() && it->is_string())
        tokens.refreshToken = it->get<std::string>();
    else if (previous)
        tokens.refreshToken = previous->refreshToken;
    // Example: expires_in 3600 at now 1000 gives expiresAt 4600. Without expires_in it stays 0,
    // which expiresWithin treats as never expiring.
    if (auto it = answer.find("expires_in"); it != answer.end() && it->is_number())
        tokens.expiresAt = now + it->get<double>();
    if (auto it = answer.find("token_type"); it != answer.end() && it->is_string())
        tokens.tokenType = it->get<std::string>();
    if (auto it = answer.find("scope"); it != answer.end() && it->is_string())
        tokens.scope = it->get<std::string>();
    // The previous tokens' extra fields are the base, so values the new answer repeats are
    // replaced and the rest are kept.
    if (previous)
        tokens.fields = previous->fields;
    // Every other string field is kept, including expires_in or an id sent as a string; numbers,
    // booleans and objects are dropped.
    for (const auto& [key, value] : answer.items()) {
        if (value.is_string() && key != "access_token" && key != "refresh_token" && key != "token_type"
            && key != "scope")
            tokens.fields[key] = value.get<std::string>();
    }
    return tokens;
}

std::string OAuthTokens::serialized() const
{
    nlohmann::json json = {
        { "accessToken", accessToken },
        { "refreshToken", refreshToken },
        { "tokenType", tokenType },
        { "scope", scope },
        { "expiresAt", expiresAt },
        { "fields", fields },
    };
    // Written under its own camelCase keys, which deserialized reads back.
    return json.dump();
}

std::optional<OAuthTokens> OAuthTokens::deserialized(const std::string& text)
{
    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object() || !json.contains("accessToken") || !json["accessToken"].is_string())
        return std::nullopt;
    OAuthTokens tokens;
    tokens.accessToken = json["accessToken"].get<std::string>();
    // Missing keys give empty strings and an expiresAt of 0.
    tokens.refreshToken = json.value("refreshToken", "");
    tokens.tokenType = json.value("tokenType", "");
    tokens.scope = json.value("scope", "");
    tokens.expiresAt = json.value("expiresAt", 0.0);
    if (auto it = json.find("fields"); it != json.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            if (value.is_string())
                tokens.fields[key] = value.get<std::string>();
        }
    }
    return tokens;
}

}  // namespace services::auth
