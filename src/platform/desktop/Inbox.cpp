#include "platform/desktop/Inbox.h"

#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"

#include <filesystem>

namespace desktop {

std::string Inbox::path()
{
    return platform::Directories::documents() + "/Inbox";
}

std::optional<std::string> Inbox::copyIn(const std::string& source)
{
    auto& files = platform::FileManager::defaultManager();
    // A link handed in gives its target's content, never a second link to the
    // user's file.
    std::error_code error;
    auto target = std::filesystem::canonical(source, error);
    if (error || !std::filesystem::is_regular_file(target, error))
        return std::nullopt;
    auto folder = path();
    if (!files.createDirectoryAtPath(folder, true))
        return std::nullopt;
    std::filesystem::path name = std::filesystem::path(source).filename();
    std::string stem = name.stem().string();
    std::string extension = name.extension().string();
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = folder + "/" + (n == 0 ? name.string() : stem + "-" + std::to_string(n) + extension);
        if (files.fileExistsAtPath(candidate))
            continue;
        if (files.copyItemAtPath(target.string(), candidate))
            return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace desktop
