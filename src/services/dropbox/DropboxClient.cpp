#include "services/dropbox/DropboxClient.h"

#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"
#include "services/auth/OAuthSession.h"
#include "services/auth/PkceFlow.h"
#include "services/auth/SecretStore.h"
#include "services/dropbox/DropboxUserClient.h"
#include "services/http/HttpClient.h"

namespace services::dropbox {

DropboxClient& DropboxClient::shared()
{
    static DropboxClient client;
    return client;
}

DropboxClient::DropboxClient()
    : DropboxClient(DropboxEndpoints::fromSettings(ServiceSettings::shared()), http::HttpClient::shared(),
          auth::SecretStore::shared())
{
}

DropboxClient::DropboxClient(DropboxEndpoints endpoints, http::HttpClient& http, auth::SecretStore& store)
    : endpoints_(std::move(endpoints))
    , http_(http)
    , store_(store)
{
}

DropboxClient::~DropboxClient() = default;

void DropboxClient::setupWithAppKey(const std::string& appKey)
{
    if (appKey != appKey_) {
        session_.reset();
        authorizedClient_.reset();
        signingIn_ = false;
    }
    appKey_ = appKey;
    setUp_ = true;
}

bool DropboxClient::isConfigured() const
{
    return setUp_ && ServiceSettings::check(ServiceSettings::DropboxAppKey, appKey_) == ServiceSettings::Status::Configured;
}

void DropboxClient::setEndpoints(DropboxEndpoints endpoints)
{
    endpoints_ = std::move(endpoints);
    session_.reset();
    authorizedClient_.reset();
    signingIn_ = false;
}

bool DropboxClient::isSignInRedirect(const platform::Url& url) const
{
    // Url lower-cases its scheme, and a configured key is lower-case.
    return isConfigured() && url.scheme() == "db-" + appKey_;
}

std::shared_ptr<auth::OAuthSession> DropboxClient::session()
{
    if (!session_ && isConfigured()) {
        auth::OAuthConfiguration configuration;
        configuration.clientId = appKey_;
        configuration.authorizeUrl = endpoints_.authorizeUrl;
        configuration.tokenUrl = endpoints_.apiUrl + "/oauth2/token";
        // Without it the service gives short-lived tokens and no refresh token.
        configuration.authorizeParameters = { { "token_access_type", "offline" } };
        configuration.redirectPort = ServiceSettings::shared().redirectPort(ServiceSettings::DropboxRedirectPort);
        configuration.secretService = SecretService;
        session_ = std::make_shared<auth::OAuthSession>(std::move(configuration), http_, store_);
    }
    return session_;
}

void DropboxClient::authorizeFromController(ui::Application& application, const std::shared_ptr<ui::ViewController>&,
    OpenUrl openUrl)
{
    auto session = this->session();
    if (!session)
        return;
    const std::uint64_t attempt = ++attempts_;
    signingIn_ = true;
    finished_.reset();
    session->setOpenUrl(std::move(openUrl));
    session->signIn([this, alive = std::weak_ptr<int>(lifetime_), &application, attempt](
                        std::optional<platform::Error> error) {
        if (alive.expired())
            return;
        if (!error) {
            finishSignIn(application, attempt, AuthResult::success());
            return;
        }
        const bool refused = auth::OAuthError::is(*error, auth::OAuthError::Cancelled)
            || auth::OAuthError::is(*error, auth::OAuthError::AccessDenied);
        finishSignIn(application, attempt,
            refused ? AuthResult::cancel() : AuthResult::error(error->localizedDescription()));
    });
}

void DropboxClient::finishSignIn(ui::Application& application, std::uint64_t attempt, AuthResult result)
{
    // A sign-in that was replaced (or whose client was reset) reports nothing.
    if (attempt != attempts_ || !signingIn_)
        return;
    signingIn_ = false;
    authorizedClient_.reset();
    const char* outcome = result.isSuccess() ? "connect" : result.isCancel() ? "cancel" : "error";
    finished_ = std::move(result);
    finishedState_ = auth::PkceFlow::randomToken(16);
    auto url = platform::Url::parse("db-" + appKey_ + "://1/" + outcome + "?state=" + finishedState_);
    if (url)
        application.handleOpenUrl(*url);
}

std::optional<AuthResult> DropboxClient::handleRedirectURL(const platform::Url& url)
{
    if (!isSignInRedirect(url) || !finished_ || url.queryValue("state").value_or("") != finishedState_)
        return std::nullopt;
    auto result = std::move(finished_);
    finished_.reset();
    finishedState_.clear();
    return result;
}

bool DropboxClient::isLinked()
{
    auto session = this->session();
    return session && session->isSignedIn();
}

std::shared_ptr<DropboxUserClient> DropboxClient::authorizedClient()
{
    if (!isLinked())
        return nullptr;
    if (!authorizedClient_)
        authorizedClient_ = std::make_shared<DropboxUserClient>(endpoints_, http_, session());
    return authorizedClient_;
}

void DropboxClient::unlinkAndResetClients()
{
    if (auto session = this->session())
        session->signOut();
    authorizedClient_.reset();
}

}  // namespace services::dropbox
