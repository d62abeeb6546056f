#include "ui/browser/SharedDownload.h"

#include "storage/FileManagerFactory.h"

#include "platform/base/FileManager.h"

namespace orvanta {

SharedDownload& SharedDownload::shared()
{
    // Made after the file manager, so removed at exit while that still exists.
    FileManagerFactory::defaultManager();
    static SharedDownload download;
    return download;
}

SharedDownload::~SharedDownload()
{
    remove();
}

void SharedDownload::keep(const std::string& path)
{
    if (path != path_)
        remove();
    path_ = path;
}

void SharedDownload::remove()
{
    if (path_.empty())
        return;
    auto& files = FileManagerFactory::defaultManager();
    if (files.fileExistsAtPath(path_))
        files.removeItemAtPath(path_);
    path_.clear();
}

}  // namespace orvanta
