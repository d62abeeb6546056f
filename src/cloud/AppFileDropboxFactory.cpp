#include "cloud/AppFileDropboxFactory.h"

#include "app/AppDelegate.h"
#include "cloud/AppFileDropbox.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "services/ServiceSettings.h"
#include "services/dropbox/DropboxClient.h"


namespace orvanta {

std::shared_ptr<AppFile> AppFileDropboxFactory::root()
{
    return AppFileDropbox::root();
}

void AppFileDropboxFactory::authenticateFromVc(std::shared_ptr<ui::ViewController> viewController,
    AuthenticateCompletion completion)
{
    auto& client = services::dropbox::DropboxClient::shared();
    if (client.isLinked()) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    // Without the application's key no sign-in can start, and none would ever
    // come back: say so at once, as an unsuccessful sign-in does.
    if (!client.isConfigured()) {
        platform::MainQueue::main().async([completion = std::move(completion)] {
            completion(services::ServiceSettings::notConfiguredError("Dropbox", "dropbox."));
        });
        return;
    }
    auto& application = ui::Application::shared();
    if (auto delegate = std::dynamic_pointer_cast<AppDelegate>(application.delegate())) {
        // Replaces any earlier request's block and stays stored after use.
        delegate->setDropboxAuthenticationCallback(
            [completion = std::move(completion)](std::optional<platform::Error> error) { completion(error); });
    }
    client.authorizeFromController(application, viewController, [](const platform::Url& url) {
        auto& shared = ui::Application::shared();
        if (!shared.canOpenURL(url))
            return false;
        shared.openURL(url);
        return true;
    });
}

void AppFileDropboxFactory::logOut()
{
    services::dropbox::DropboxClient::shared().unlinkAndResetClients();
}

}  // namespace orvanta
