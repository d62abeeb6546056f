#include "services/helpdesk/HelpDeskClient.h"

#include "platform/ui/NavigationController.h"
#include "services/ServiceSettings.h"
#include "services/helpdesk/HelpCenterDelegate.h"
#include "services/helpdesk/ui/HelpCenterViewController.h"
#include "services/helpdesk/ui/RequestCreationViewController.h"
#include "services/helpdesk/ui/RequestListViewController.h"

#include <iostream>

namespace services::helpdesk {

namespace {

std::weak_ptr<HelpCenterDelegate>& helpCenterDelegateSlot()
{
    static std::weak_ptr<HelpCenterDelegate> delegate;
    return delegate;
}

}  // namespace

HelpDeskClient& HelpDeskClient::shared()
{
    static HelpDeskClient client;
    return client;
}

void HelpDeskClient::initializeWithAppId(const std::string& appId, const std::string& url, const std::string& clientId)
{
    appId_ = appId;
    url_ = url;
    clientId_ = clientId;
    initialized_ = true;
    configurationNoted_ = false;
}

void HelpDeskClient::noteConfigurationOnFirstUse()
{
    if (configurationNoted_)
        return;
    configurationNoted_ = true;
    if (loggingEnabled_ && !isConfigured())
        std::cerr << "help desk: not configured\n";
}

bool HelpDeskClient::isConfigured() const
{
    using Status = ServiceSettings::Status;
    return initialized_ && ServiceSettings::check(ServiceSettings::HelpDeskAppId, appId_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::HelpDeskUrl, url_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::HelpDeskClientId, clientId_) == Status::Configured;
}

void HelpDeskClient::setHelpCenterDelegate(const std::shared_ptr<HelpCenterDelegate>& delegate)
{
    helpCenterDelegateSlot() = delegate;
}

std::shared_ptr<HelpCenterDelegate> HelpDeskClient::helpCenterDelegate()
{
    return helpCenterDelegateSlot().lock();
}

RequestCreationConfig HelpDeskClient::requestCreationConfig() const
{
    RequestCreationConfig config;
    if (requestConfiguration_)
        requestConfiguration_(*this, config);
    return config;
}

void HelpDeskClient::pushHelpCenterOverview(ui::NavigationController& navigationController, bool animated)
{
    noteConfigurationOnFirstUse();
    auto overview = std::make_shared<HelpCenterViewController>(isConfigured(), helpCenterDelegate());
    // The client lives for the whole process (shared()); the screens reach it back.
    overview->setShowRequestsHandler([this](ui::ViewController& from) {
        if (auto navigation = from.navigationController())
            pushRequestListWithNavigationController(*navigation);
    });
    overview->setContactHandler([this](ui::ViewController& from) { presentRequestCreationWithViewController(from); });
    navigationController.pushViewController(overview, animated);
}

void HelpDeskClient::presentRequestCreationWithViewController(ui::ViewController& presenter)
{
    noteConfigurationOnFirstUse();
    auto form = std::make_shared<RequestCreationViewController>(isConfigured(), userIdentity(), requestCreationConfig());
    presenter.presentViewController(ui::NavigationController::withRoot(form), true);
}

void HelpDeskClient::pushRequestListWithNavigationController(ui::NavigationController& navigationController,
    bool animated)
{
    noteConfigurationOnFirstUse();
    auto list = std::make_shared<RequestListViewController>(isConfigured(), userIdentity());
    navigationController.pushViewController(list, animated);
}

}  // namespace services::helpdesk
