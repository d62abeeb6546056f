/*
 * Builds the endpoint set from service settings, and a missing value becomes an empty string.
 * Trailing slashes are removed from the API and content addresses because routes starting with
 * "/2/" are appended to them.
 */
#include "services/dropbox/DropboxEndpoints.h"

#include "services/ServiceSettings.h"

namespace services::dropbox {

namespace {

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

}  // namespace

DropboxEndpoints DropboxEndpoints::fromSettings(const ServiceSettings& settings)
{
    return { settings.value(ServiceSettings::DropboxAuthorizeUrl).value_or(""),
        withoutTrailingSlash(settings.value(ServiceSettings::DropboxApiUrl).value_or("")),
        withoutTrailingSlash(settings.value(ServiceSettings::DropboxContentUrl).value_or("")) };
}

}  // namespace services::dropbox
