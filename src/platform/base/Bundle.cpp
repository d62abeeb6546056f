#include "platform/base/Bundle.h"

#include "platform/base/Path.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION "0.0.0"
#endif
#ifndef ORVANTA_BUILD_NUMBER
#define ORVANTA_BUILD_NUMBER "0"
#endif
#ifndef ORVANTA_BUILD_RESOURCES
#define ORVANTA_BUILD_RESOURCES ""
#endif
#ifndef ORVANTA_INSTALLED_RESOURCES
#define ORVANTA_INSTALLED_RESOURCES "/usr/local/share/orvanta"
#endif

namespace platform {

namespace {

bool isRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Bundle::Bundle()
    : info_ {
        { "CFBundleName", "Orvanta" },
        { "CFBundleShortVersionString", ORVANTA_VERSION },
        { "CFBundleVersion", ORVANTA_BUILD_NUMBER },
    }
{
}

Bundle& Bundle::mainBundle()
{
    static Bundle bundle;
    return bundle;
}

std::string Bundle::resourcePath() const
{
    if (const char* overridden = std::getenv("ORVANTA_RESOURCES"); overridden && *overridden)
        return Path::tidied(overridden);
    // Where the program lies does not change while it runs, and every string
    // looked up in the table asks for this folder.
    static const std::string located = [] {
        std::error_code ec;
        // An installed program finds its data beside its bin folder, wherever
        // the installation was put.
        auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            auto installed = program.parent_path().parent_path() / "share" / "orvanta";
            if (program.parent_path().filename() == "bin" && std::filesystem::is_directory(installed, ec))
                return Path::tidied(installed.string());
        }
        std::string built = ORVANTA_BUILD_RESOURCES;
        if (!built.empty() && std::filesystem::is_directory(built, ec))
            return Path::tidied(built);
        return Path::tidied(ORVANTA_INSTALLED_RESOURCES);
    }();
    return located;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    if (name.empty())
        return std::nullopt;
    std::string fileName = type.empty() ? name : name + "." + type;
    std::string root = resourcePath();
    std::string direct = Path::appendingPathComponent(root, fileName);
    if (isRegularFile(direct))
        return direct;

    std::vector<std::string> folders;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path().string());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        std::string candidate = Path::appendingPathComponent(folder, fileName);
        if (isRegularFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<Url> Bundle::urlForResource(const std::string& name, const std::string& type) const
{
    auto path = pathForResource(name, type);
    if (!path)
        return std::nullopt;
    return Url::fileURLWithPath(*path);
}

std::string Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    auto found = info_.find(key);
    return found == info_.end() ? std::string() : found->second;
}

}  // namespace platform
