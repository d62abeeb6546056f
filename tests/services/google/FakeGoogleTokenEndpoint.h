#pragma once

#include "services/auth/PkceFlow.h"
#include "support/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace orvanta::test {

// Google's OAuth 2 token endpoint on 127.0.0.1, for a "Desktop app" client,
// as https://developers.google.com/identity/protocols/oauth2/native-app
// describes it (step 5, exchanging the code; "Refreshing an access token"):
// a form POST carrying client_id and client_secret (required of Desktop app
// clients even with PKCE), the code with its code_verifier and the exact
// redirect_uri of the authorization request, or a refresh token. Refusals come
// as {"error", "error_description"}: invalid_request for a missing secret,
// invalid_client for a wrong one, invalid_grant for a code or refresh token it
// does not take (a revoked one included).
class FakeGoogleTokenEndpoint {
public:
    static constexpr const char* ClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
    static constexpr const char* ClientSecret = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";

    FakeGoogleTokenEndpoint()
    {
        server.route("POST", "/token", [this](const FakeHttpServer::Request& request) {
            auto reply = token(request);
            // No kept-alive connection holds the server open when the test ends.
            reply.headers.emplace_back("Connection", "close");
            return reply;
        });
    }

    std::string url() const { return server.url("/token"); }

    // What the consent page does: remembers the challenge and the redirect of
    // the authorization request for a new code.
    std::string grant(const std::string& challenge, const std::string& redirectUri)
    {
        std::lock_guard lock(mutex_);
        const std::string code = "4/code-" + std::to_string(++issued_);
        codes_[code] = { challenge, redirectUri };
        return code;
    }
    void revokeRefreshTokens()
    {
        std::lock_guard lock(mutex_);
        refreshTokens_.clear();
    }

    FakeHttpServer server;
    // The access token it gives (set before the first request).
    std::string accessToken = "ya29.first";

private:
    static FakeHttpServer::Reply refuse(int status, const std::string& error, const std::string& description)
    {
        nlohmann::json body = { { "error", error }, { "error_description", description } };
        return FakeHttpServer::Reply::json(body.dump(), status);
    }

    FakeHttpServer::Reply token(const FakeHttpServer::Request& request)
    {
        std::lock_guard lock(mutex_);
        if (!request.header("content-type").starts_with("application/x-www-form-urlencoded"))
            return refuse(400, "invalid_request", "Invalid content type.");
        if (request.param("client_id") != ClientId)
            return refuse(401, "invalid_client", "The OAuth client was not found.");
        if (request.param("client_secret").empty())
            return refuse(400, "invalid_request", "client_secret is missing.");
        if (request.param("client_secret") != ClientSecret)
            return refuse(401, "invalid_client", "Unauthorized");

        const std::string grantType = request.param("grant_type");
        if (grantType == "authorization_code") {
            auto found = codes_.find(request.param("code"));
            if (found == codes_.end() || found->second.second != request.param("redirect_uri")
                || services::auth::PkceFlow::challengeFor(request.param("code_verifier")) != found->second.first)
                return refuse(400, "invalid_grant", "Malformed auth code.");
            codes_.erase(found);
            const std::string refresh = "1//refresh-" + std::to_string(++issued_);
            refreshTokens_.insert(refresh);
            return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", accessToken },
                { "expires_in", 3599 }, { "refresh_token", refresh }, { "scope", "https://www.googleapis.com/auth/drive" },
                { "token_type", "Bearer" } }
                                                   .dump());
        }
        if (grantType == "refresh_token") {
            if (!refreshTokens_.count(request.param("refresh_token")))
                return refuse(400, "invalid_grant", "Token has been expired or revoked.");
            return FakeHttpServer::Reply::json(nlohmann::json { { "access_token", accessToken == "ya29.first" ? std::string("ya29.refreshed") : accessToken },
                { "expires_in", 3599 }, { "scope", "https://www.googleapis.com/auth/drive" }, { "token_type", "Bearer" } }
                                                   .dump());
        }
        return refuse(400, "unsupported_grant_type", "Invalid grant_type: " + grantType);
    }

    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> codes_;
    std::set<std::string> refreshTokens_;
    int issued_ = 0;
};

}  // namespace orvanta::test
