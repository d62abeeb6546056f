#include "services/google/GoogleDriveEndpoints.h"

#include "services/ServiceSettings.h"

namespace services::google {

namespace {

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

}  // namespace

GoogleDriveEndpoints GoogleDriveEndpoints::fromSettings(const ServiceSettings& settings)
{
    return { withoutTrailingSlash(settings.value(ServiceSettings::GoogleDriveUrl).value_or("")),
        withoutTrailingSlash(settings.value(ServiceSettings::GoogleDriveUploadUrl).value_or("")) };
}

}  // namespace services::google
