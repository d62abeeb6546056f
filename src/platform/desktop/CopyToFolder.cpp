#include "platform/desktop/CopyToFolder.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"

#include <cstdlib>
#include <filesystem>

namespace desktop {

namespace {

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string expandedHome(const std::string& folder)
{
    const char* home = std::getenv("HOME");
    if (!home || folder.empty() || folder[0] != '~' || (folder.size() > 1 && folder[1] != '/'))
        return folder;
    return home + folder.substr(1);
}

CopyToFolder::Result failed(std::string target, std::string reason)
{
    return { CopyToFolder::Outcome::Failed, std::move(target), std::move(reason) };
}

}  // namespace

CopyToFolder::Result CopyToFolder::copy(const std::string& file, const std::string& typedFolder, bool replace)
{
    auto& files = platform::FileManager::defaultManager();
    std::string folder = expandedHome(trimmed(typedFolder));
    if (folder.empty())
        return failed({}, platform::localized("Type the folder to copy the file to."));
    bool isFolder = false;
    if (!files.fileExistsAtPath(folder, isFolder))
        return failed({}, platform::stringWithTexts(platform::localized("There is no folder %@."), { folder }));
    if (!isFolder)
        return failed({}, platform::stringWithTexts(platform::localized("%@ is a file, not a folder."), { folder }));

    std::string name = std::filesystem::path(file).filename().string();
    std::string target = (std::filesystem::path(folder) / name).string();
    bool targetIsFolder = false;
    if (files.fileExistsAtPath(target, targetIsFolder)) {
        if (targetIsFolder)
            return failed(target,
                platform::stringWithTexts(platform::localized("%@ already holds a folder of that name."), { folder }));
        std::error_code error;
        if (std::filesystem::equivalent(file, target, error))
            return failed(target, platform::localized("The file is already in that folder."));
        if (!replace)
            return { Outcome::NameTaken, target, {} };
        if (!files.replaceItemAtPathWithCopyOf(target, file))
            return failed(target, platform::localized("The file could not be copied.") + " "
                    + platform::failureReason(files.lastError(), platform::FileAccess::Write));
        return { Outcome::Copied, target, {} };
    }
    if (!files.copyItemAtPath(file, target))
        return failed(target, platform::localized("The file could not be copied.") + " "
                + platform::failureReason(files.lastError(), platform::FileAccess::Write));
    return { Outcome::Copied, target, {} };
}

}  // namespace desktop
