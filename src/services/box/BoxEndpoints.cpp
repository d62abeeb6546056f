#include "services/box/BoxEndpoints.h"

#include "services/ServiceSettings.h"

namespace services::box {

namespace {

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

}  // namespace

BoxEndpoints BoxEndpoints::fromSettings(const ServiceSettings& settings)
{
    return { settings.value(ServiceSettings::BoxAuthorizeUrl).value_or(""),
        withoutTrailingSlash(settings.value(ServiceSettings::BoxApiUrl).value_or("")),
        withoutTrailingSlash(settings.value(ServiceSettings::BoxUploadUrl).value_or("")) };
}

}  // namespace services::box
