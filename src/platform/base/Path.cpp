#include "platform/base/Path.h"

#include <string_view>

namespace platform {

namespace {

// Position of the dot that starts the extension of the last component of a tidied
// path, or npos.
std::string::size_type extensionDot(const std::string& tidy)
{
    auto slash = tidy.rfind('/');
    auto start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = tidy.rfind('.');
    if (dot == std::string::npos || dot <= start)
        return std::string::npos;
    return dot;
}

}  // namespace

bool Path::isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::string Path::tidied(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string Path::lastPathComponent(const std::string& path)
{
    std::string tidy = tidied(path);
    if (tidy == "/")
        return tidy;
    auto slash = tidy.rfind('/');
    return slash == std::string::npos ? tidy : tidy.substr(slash + 1);
}

std::string Path::pathExtension(const std::string& path)
{
    std::string tidy = tidied(path);
    auto dot = extensionDot(tidy);
    return dot == std::string::npos ? std::string() : tidy.substr(dot + 1);
}

std::string Path::deletingPathExtension(const std::string& path)
{
    std::string tidy = tidied(path);
    auto dot = extensionDot(tidy);
    return dot == std::string::npos ? tidy : tidy.substr(0, dot);
}

std::string Path::deletingLastPathComponent(const std::string& path)
{
    std::string tidy = tidied(path);
    if (tidy == "/")
        return tidy;
    auto slash = tidy.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return tidy.substr(0, slash);
}

std::string Path::appendingPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return tidied(component);
    return tidied(path + "/" + component);
}

std::string Path::appendingPathExtension(const std::string& path, const std::string& extension)
{
    std::string tidy = tidied(path);
    if (tidy.empty() || tidy == "/" || extension.empty())
        return tidy;
    return tidy + "." + extension;
}

std::vector<std::string> Path::pathComponents(const std::string& path)
{
    std::vector<std::string> components;
    std::string tidy = tidied(path);
    std::string::size_type start = 0;
    if (isAbsolute(tidy)) {
        components.emplace_back("/");
        start = 1;
    }
    while (start < tidy.size()) {
        auto slash = tidy.find('/', start);
        if (slash == std::string::npos)
            slash = tidy.size();
        components.push_back(tidy.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::string Path::pathWithComponents(const std::vector<std::string>& components)
{
    std::string joined;
    for (const auto& component : components) {
        if (component.empty())
            continue;
        if (!joined.empty())
            joined.push_back('/');
        joined += component;
    }
    return tidied(joined);
}

}  // namespace platform
