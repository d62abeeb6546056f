#include "services/google/GoogleSignIn.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthSession.h"
#include "services/auth/SecretStore.h"
#include "services/google/OAuthAuthorizer.h"
#include "services/http/HttpClient.h"

namespace services::google {

GoogleSignIn& GoogleSignIn::sharedInstance()
{
    static GoogleSignIn client;
    return client;
}

void GoogleSignIn::setClientID(const std::string& clientID)
{
    if (clientID != clientID_)
        session_.reset();
    clientID_ = clientID;
}

void GoogleSignIn::setClientSecret(const std::string& clientSecret)
{
    if (clientSecret != clientSecret_)
        session_.reset();
    clientSecret_ = clientSecret;
}

void GoogleSignIn::setScopes(std::vector<std::string> scopes)
{
    if (scopes != scopes_)
        session_.reset();
    scopes_ = std::move(scopes);
}

bool GoogleSignIn::isConfigured() const
{
    using Status = ServiceSettings::Status;
    return ServiceSettings::check(ServiceSettings::GoogleClientId, clientID_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::GoogleClientSecret, clientSecret_) == Status::Configured;
}

std::shared_ptr<auth::OAuthSession> GoogleSignIn::session()
{
    if (!session_ && isConfigured()) {
        const auto& settings = ServiceSettings::shared();
        auth::OAuthConfiguration configuration;
        configuration.clientId = clientID_;
        // A Desktop app client must send its secret on every token request, PKCE or not.
        configuration.clientSecret = clientSecret_;
        configuration.redirectPort = settings.redirectPort(ServiceSettings::GoogleRedirectPort);
        configuration.authorizeUrl = settings.value(ServiceSettings::GoogleAuthorizeUrl).value_or("");
        configuration.tokenUrl = settings.value(ServiceSettings::GoogleTokenUrl).value_or("");
        configuration.scopes = scopes_;
        // Without it Google gives no refresh token, and every launch would ask again.
        configuration.authorizeParameters = { { "access_type", "offline" } };
        configuration.secretService = SecretService;
        session_ = std::make_shared<auth::OAuthSession>(std::move(configuration), http::HttpClient::shared(),
            auth::SecretStore::shared());
    }
    return session_;
}

bool GoogleSignIn::handleURL(const platform::Url& url, const std::string&, const std::string&)
{
    return session_ && session_->isSigningIn() && session_->handleRedirect(url);
}

bool GoogleSignIn::hasAuthInKeychain()
{
    auto session = this->session();
    return session && session->isSignedIn();
}

void GoogleSignIn::signInSilently()
{
    if (!isConfigured())
        return finishSignIn(NotConfigured, ServiceSettings::notConfiguredDescription("Google Drive", "google."));
    if (!hasAuthInKeychain())
        return finishSignIn(HasNoAuthInKeychain, platform::localized("No Google account is signed in."));
    signedIn();
}

void GoogleSignIn::signIn()
{
    auto session = this->session();
    if (!session)
        return finishSignIn(NotConfigured, ServiceSettings::notConfiguredDescription("Google Drive", "google."));
    session->setOpenUrl([](const platform::Url& url) {
        auto& application = ui::Application::shared();
        if (!application.canOpenURL(url))
            return false;
        application.openURL(url);
        return true;
    });
    // The session outlives this call; a client identifier changed meanwhile
    // drops it, and its late answer is then ignored. A sign-in started while
    // one runs takes its place: the one replaced ends without a report, so the
    // delegate hears once, of the sign-in that is still wanted.
    const std::uint64_t attempt = ++signInAttempt_;
    session->signIn([this, attempt, weak = std::weak_ptr<auth::OAuthSession>(session)](
                        std::optional<platform::Error> error) {
        auto session = weak.lock();
        if (!session || session != session_ || attempt != signInAttempt_)
            return;
        if (error)
            report(nullptr, error);
        else
            signedIn();
    });
}

void GoogleSignIn::signOut()
{
    currentUser_.reset();
    if (auto session = this->session())
        session->signOut();
}

void GoogleSignIn::signedIn()
{
    currentUser_ = std::make_shared<GoogleUser>(std::string(), std::string(), std::make_shared<OAuthAuthorizer>(session_));
    report(currentUser_, std::nullopt);
}

void GoogleSignIn::finishSignIn(ErrorCode code, const std::string& description)
{
    report(nullptr, platform::Error(ErrorDomain, code, description));
}

void GoogleSignIn::report(std::shared_ptr<GoogleUser> user, std::optional<platform::Error> error)
{
    // The delegate is looked up now and held weakly until the report runs.
    platform::MainQueue::main().async([delegate = delegate_, user = std::move(user), error = std::move(error)] {
        if (auto target = delegate.lock())
            target->didSignInForUser(user, error);
    });
}

}  // namespace services::google
