#include "services/helpdesk/HelpDeskClient.h"

#include "services/ServiceSettings.h"

#include <iostream>

namespace services::helpdesk {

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
    if (loggingEnabled_)
        std::cerr << "help desk: " << (isConfigured() ? "configured" : "not configured") << "\n";
}

bool HelpDeskClient::isConfigured() const
{
    using Status = ServiceSettings::Status;
    return initialized_ && ServiceSettings::check(ServiceSettings::HelpDeskAppId, appId_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::HelpDeskUrl, url_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::HelpDeskClientId, clientId_) == Status::Configured;
}

}  // namespace services::helpdesk
