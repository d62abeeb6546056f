#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvanta {

class AppFileFactory;

// One storage place of the browser's first list: its name, its icon and the
// factory of its storage kind (root, sign-in, sign-out). A place whose kind is
// not available has no factory, and the browser does nothing for it.
class FileSystemProvider final {
public:
    static std::vector<std::shared_ptr<FileSystemProvider>> providers();
    static std::shared_ptr<FileSystemProvider> providerWithName(std::string name, std::string imageName,
        AppFileFactory* factory);

    FileSystemProvider(std::string name, std::string imageName, AppFileFactory* factory);

    const std::string& name() const { return name_; }
    const std::string& imageName() const { return imageName_; }
    AppFileFactory* factory() const { return factory_; }

    // The factories of the cloud storage kinds register here when they exist.
    static void setCloudFactories(AppFileFactory* googleDrive, AppFileFactory* box, AppFileFactory* dropbox);

private:
    std::string name_;
    std::string imageName_;
    AppFileFactory* factory_ = nullptr;
};

}  // namespace orvanta
