/*
 * Gives a new office profile the installed office's version, so the office treats it as already
 * run. prepare reads share/registry/main.xcd from the folder above the program folder, takes the
 * version through officeVersion and writes a settings file with that one item under the profile's
 * user folder. Any missing piece leaves the profile as it was.
 */
#include "vexo/LokProfile.h"

#include "platform/base/FileManager.h"
#include "platform/base/Path.h"

#include <cctype>

namespace vexo {

void LokProfile::prepare(const std::string& profilePath, const std::string& installPath)
{
    auto& files = platform::FileManager::defaultManager();
    auto user = platform::Path::appendingPathComponent(profilePath, "user");
    auto settings = platform::Path::appendingPathComponent(user, "registrymodifications.xcu");
    // An existing settings file is never overwritten, whether this code or the office wrote it.
    if (files.fileExistsAtPath(settings))
        return;
    auto mainSettings = files.contentsAtPath(platform::Path::appendingPathComponent(
        platform::Path::deletingLastPathComponent(installPath), "share/registry/main.xcd"));
    if (!mainSettings)
        return;
    auto version = officeVersion(std::string(mainSettings->begin(), mainSettings->end()));
    if (!version)
        return;
    files.createDirectoryAtPath(user, true);
    // The version goes in as ooSetupLastVersion, the setting the office records after it has run.
    files.createFileAtPath(settings,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>"
            + *version + "</value></prop></item>\n</oor:items>\n");
}

std::optional<std::string> LokProfile::officeVersion(const std::string& mainSettings)
{
    // The value, not the declaration: <prop oor:name="ooSetupVersion"><value>7.4</value>.
    const std::string property = "oor:name=\"ooSetupVersion\">";
    auto at = mainSettings.find(property);
    if (at == std::string::npos)
        return std::nullopt;
    at += property.size();
    // Whitespace between the property's tag and its value is allowed.
    while (at < mainSettings.size() && std::isspace(static_cast<unsigned char>(mainSettings[at])))
        ++at;
    const std::string open = "<value>";
    if (mainSettings.compare(at, open.size(), open) != 0)
        return std::nullopt;
    at += open.size();
    auto end = mainSettings.find('<', at);
    // end == at means an empty value, which names no version.
    if (end == std::string::npos || end == at)
        return std::nullopt;
    auto version = mainSettings.substr(at, end - at);
    // Only digits and dots are accepted, so "7.4" passes and "7.4 beta" reads as nothing; the text
    // written into the settings is never anything else.
    if (version.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    return version;
}

}  // namespace vexo
