#include "storage/FileSystemProvider.h"

#include "storage/AppFileLocal.h"

#include "platform/base/Localization.h"

namespace orvanta {

namespace {

struct CloudFactories {
    AppFileFactory* googleDrive = nullptr;
    AppFileFactory* box = nullptr;
    AppFileFactory* dropbox = nullptr;
};

CloudFactories& cloudFactories()
{
    static CloudFactories factories;
    return factories;
}

}  // namespace

std::vector<std::shared_ptr<FileSystemProvider>> FileSystemProvider::providers()
{
    const auto& cloud = cloudFactories();
    return {
        providerWithName(platform::localized("Device Files"), "explorer-fldr", &AppFileLocal::localFactory()),
        providerWithName("Google Drive", "icon-cloud-google-drive", cloud.googleDrive),
        providerWithName("Box", "icon-cloud-box", cloud.box),
        providerWithName("Dropbox", "icon-cloud-dropbox", cloud.dropbox),
    };
}

std::shared_ptr<FileSystemProvider> FileSystemProvider::providerWithName(std::string name, std::string imageName,
    AppFileFactory* factory)
{
    return std::make_shared<FileSystemProvider>(std::move(name), std::move(imageName), factory);
}

FileSystemProvider::FileSystemProvider(std::string name, std::string imageName, AppFileFactory* factory)
    : name_(std::move(name))
    , imageName_(std::move(imageName))
    , factory_(factory)
{
}

void FileSystemProvider::setCloudFactories(AppFileFactory* googleDrive, AppFileFactory* box, AppFileFactory* dropbox)
{
    cloudFactories() = { googleDrive, box, dropbox };
}

}  // namespace orvanta
