#include "platform/base/KeyedArchive.h"

#include "platform/base/FileManager.h"

namespace platform {

bool KeyedArchive::writeRootArray(const std::string& path, const std::vector<std::shared_ptr<Archivable>>& objects)
{
    return FileManager::defaultManager().createFileAtPath(path, KeyedArchiver::archivedDataWithRootArray(objects));
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedArchive::readRootArray(const std::string& path)
{
    auto bytes = FileManager::defaultManager().contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    return KeyedUnarchiver::unarchiveRootArray(*bytes);
}

}  // namespace platform
