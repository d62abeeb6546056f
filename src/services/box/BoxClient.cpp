#include "services/box/BoxClient.h"

#include "services/ServiceSettings.h"

namespace services::box {

BoxClient& BoxClient::shared()
{
    static BoxClient client;
    return client;
}

void BoxClient::setClientIdAndSecret(const std::string& clientId, const std::string& clientSecret)
{
    clientId_ = clientId;
    clientSecret_ = clientSecret;
}

bool BoxClient::isConfigured() const
{
    using Status = ServiceSettings::Status;
    return ServiceSettings::check(ServiceSettings::BoxClientId, clientId_) == Status::Configured
        && ServiceSettings::check(ServiceSettings::BoxClientSecret, clientSecret_) == Status::Configured;
}

}  // namespace services::box
