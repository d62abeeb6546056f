#include "platform/desktop/Inbox.h"

#include "platform/base/Directories.h"
#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"

#include <cerrno>

#include <filesystem>

namespace desktop {

std::string Inbox::path()
{
    return platform::Directories::documents() + "/Inbox";
}

std::optional<std::string> Inbox::copyIn(const std::string& source, platform::Error* failure)
{
    auto& files = platform::FileManager::defaultManager();
    auto fail = [failure](platform::Error why) -> std::optional<std::string> {
        if (failure)
            *failure = std::move(why);
        return std::nullopt;
    };
    // A link handed in gives its target's content, never a second link to the
    // user's file.
    std::error_code error;
    auto target = std::filesystem::canonical(source, error);
    if (error)
        return fail(platform::Error::posix(error.value()));
    if (std::filesystem::is_directory(target, error))
        return fail(platform::Error::posix(EISDIR));
    // A pipe or a device would be read for ever, or wait for a writer.
    if (!std::filesystem::is_regular_file(target, error))
        return fail(platform::FileError::make(platform::FileError::NotRegularFile));
    auto folder = path();
    if (!files.createDirectoryAtPath(folder, true))
        return fail(files.lastError());
    std::filesystem::path name = std::filesystem::path(source).filename();
    std::string stem = name.stem().string();
    std::string extension = name.extension().string();
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = folder + "/" + (n == 0 ? name.string() : stem + "-" + std::to_string(n) + extension);
        if (files.fileExistsAtPath(candidate))
            continue;
        if (files.copyItemAtPath(target.string(), candidate))
            return candidate;
        // Something the check above does not see holds the name (a link to
        // nothing): the next name is tried.
        auto why = files.lastError();
        if (why.domain() != platform::Error::PosixDomain || why.code() != EEXIST)
            return fail(why);
    }
    return fail(platform::Error::posix(EEXIST));
}

}  // namespace desktop
