#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

namespace services::auth {

// The tokens of one signed-in account, as kept in the secret store.
struct OAuthTokens {
    std::string accessToken;
    std::string refreshToken;
    std::string tokenType;
    std::string scope;
    // Seconds since the epoch (wall clock, so it holds across launches); 0 when
    // the service gave no lifetime.
    double expiresAt = 0;
    // The answer's other string fields (an account id, a user id).
    std::map<std::string, std::string> fields;

    // From a token endpoint's answer at time now; a refresh answer without a
    // refresh token keeps the previous one. Nothing without an access token.
    static std::optional<OAuthTokens> fromTokenResponse(
        const nlohmann::json& answer, double now, const OAuthTokens* previous = nullptr);

    std::string serialized() const;
    static std::optional<OAuthTokens> deserialized(const std::string& text);

    bool expiresWithin(double seconds, double now) const { return expiresAt > 0 && now + seconds >= expiresAt; }
};

}  // namespace services::auth
