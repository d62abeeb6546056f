#pragma once

#include <string>
#include <vector>

namespace platform {

// Path-string operations with the behaviour of the mobile platform's path
// methods. Every result is tidied: runs of "/" collapse to one and a trailing "/"
// is dropped, except that the root "/" stays "/".
//
// A component's extension is the text after its last dot. A dot that begins the
// component does not start an extension, so ".bashrc" has none and keeps its
// name when the extension is deleted, while ".bashrc.bak" has "bak".
class Path {
public:
    static std::string lastPathComponent(const std::string& path);
    static std::string pathExtension(const std::string& path);
    static std::string deletingPathExtension(const std::string& path);
    static std::string deletingLastPathComponent(const std::string& path);
    // An empty component leaves the path as it is (tidied).
    static std::string appendingPathComponent(const std::string& path, const std::string& component);
    // Nothing is appended to the empty path or to "/", or when the extension is empty.
    static std::string appendingPathExtension(const std::string& path, const std::string& extension);
    // "/" comes first for an absolute path; a trailing "/" gives no component.
    static std::vector<std::string> pathComponents(const std::string& path);
    static std::string pathWithComponents(const std::vector<std::string>& components);

    // Collapses runs of "/" and drops a trailing one (the root stays "/").
    static std::string tidied(const std::string& path);
    static bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }
    // One name that stays inside the folder it is joined to: not empty, not "."
    // or "..", and without "/" or NUL.
    static bool isPlainName(const std::string& name);
};

}  // namespace platform
