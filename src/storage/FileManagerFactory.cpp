#include "storage/FileManagerFactory.h"

#include "platform/base/FileManager.h"

namespace orvanta {

platform::FileManager& FileManagerFactory::defaultManager()
{
    return platform::FileManager::defaultManager();
}

}  // namespace orvanta
