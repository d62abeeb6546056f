/*
 * Small helpers around the kit's C interface: taking the strings it returns, building the file
 * URLs it takes, lowercasing extensions and reading files.
 */
#include "vexo/LokKit.h"

#include "platform/base/FileManager.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vexo {

std::string LokKit::takeString(char* text)
{
    // A null string reads as empty; std::free on null does nothing.
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string LokKit::fileUrl(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // The path is made absolute and normalized, then every byte but letters, digits and /-._~ is
    // percent-encoded: a space becomes %20.
    for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string LokKit::lowerExtension(const std::string& path)
{
    auto extension = platform::Path::pathExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string LokKit::readBytes(const std::string& path)
{
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    // An unreadable file gives the same empty string as an empty one.
    return contents ? std::string(contents->begin(), contents->end()) : std::string();
}

}  // namespace vexo
