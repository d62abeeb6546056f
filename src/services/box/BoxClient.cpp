#include "services/box/BoxClient.h"

#include "platform/base/Error.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"
#include "services/auth/OAuthSession.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxUserClient.h"
#include "services/http/HttpClient.h"


namespace services::box {

BoxClient& BoxClient::shared()
{
    static BoxClient client;
    return client;
}

BoxClient::BoxClient()
    : BoxClient(BoxEndpoints::fromSettings(ServiceSettings::shared()), http::HttpClient::shared(),
          auth::SecretStore::shared())
{
}

BoxClient::BoxClient(BoxEndpoints endpoints, http::HttpClient& http, auth::SecretStore& store)
    : endpoints_(std::move(endpoints))
    , http_(http)
    , store_(store)
{
}

BoxClient::~BoxClient() = default;

void BoxClient::setClientIdAndSecret(const std::string& clientId, const std::string& clientSecret)
{
    if (clientId != clientId_ || clientSecret != clientSecret_) {
        session_.reset();
        authorizedClient_.reset();
    }
    clientId_ = clientId;
    clientSecret_ = clientSecret;
}

bool BoxClient::isConfigured() const
{
    using Status = ServiceSettings::Status;
    return ServiceSettings::check(ServiceSettings::BoxClientId, clientId_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::BoxClientSecret, clientSecret_) == Status::Configured;
}

void BoxClient::setEndpoints(BoxEndpoints endpoints)
{
    endpoints_ = std::move(endpoints);
    session_.reset();
    authorizedClient_.reset();
}

void BoxClient::setOpenUrl(OpenUrl openUrl)
{
    openUrl_ = std::move(openUrl);
    if (session_)
        session_->setOpenUrl(openUrl_);
}

std::shared_ptr<auth::OAuthSession> BoxClient::session()
{
    if (!session_ && isConfigured()) {
        auth::OAuthConfiguration configuration;
        configuration.clientId = clientId_;
        configuration.clientSecret = clientSecret_;
        configuration.authorizeUrl = endpoints_.authorizeUrl;
        configuration.tokenUrl = endpoints_.apiUrl + "/oauth2/token";
        configuration.redirectPort = ServiceSettings::shared().redirectPort(ServiceSettings::BoxRedirectPort);
        configuration.secretService = SecretService;
        session_ = std::make_shared<auth::OAuthSession>(std::move(configuration), http_, store_);
        session_->setOpenUrl(openUrl_ ? openUrl_ : [](const platform::Url& url) {
            auto& application = ui::Application::shared();
            if (!application.canOpenURL(url))
                return false;
            application.openURL(url);
            return true;
        });
    }
    return session_;
}

void BoxClient::authenticate(Completion completion)
{
    auto session = this->session();
    if (!session) {
        // Without the application's credentials no sign-in can start.
        platform::MainQueue::main().async(
            [completion = std::move(completion)] { completion(ServiceSettings::notConfiguredError("Box", "box.")); });
        return;
    }
    if (session->isSignedIn()) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    authorizedClient_.reset();
    session->signIn(std::move(completion));
}

bool BoxClient::isSignedIn()
{
    auto session = this->session();
    return session && session->isSignedIn();
}

std::shared_ptr<BoxUserClient> BoxClient::authorizedClient()
{
    if (!isSignedIn())
        return nullptr;
    if (!authorizedClient_)
        authorizedClient_ = std::make_shared<BoxUserClient>(endpoints_, http_, session());
    return authorizedClient_;
}

void BoxClient::logOutAll()
{
    if (auto session = this->session())
        session->signOut();
    authorizedClient_.reset();
}

}  // namespace services::box
