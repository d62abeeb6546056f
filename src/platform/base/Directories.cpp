#include "platform/base/Directories.h"

#include "platform/base/Path.h"
#include "platform/base/SettingsFile.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

const std::string& ensured(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

// An absolute XDG base folder from the environment, else the default under home.
std::string xdgBase(const char* variable, const char* fallbackUnderHome)
{
    std::string value = environment(variable);
    if (Path::isAbsolute(value))
        return value;
    return Path::appendingPathComponent(Directories::home(), fallbackUnderHome);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, where "$HOME" stands for the home folder.
std::string documentsFromUserDirs()
{
    auto contents = SettingsFile::read(Path::appendingPathComponent(xdgBase("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"), 1 << 20);
    std::istringstream in(contents.text.value_or(std::string()));
    std::string line;
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME"))
            value = Directories::home() + value.substr(5);
        if (Path::isAbsolute(value))
            return value;
    }
    return std::string();
}

std::string underRoot(const char* relative)
{
    std::string root = environment("ORVANTA_HOME");
    if (root.empty())
        return std::string();
    return Path::appendingPathComponent(root, relative);
}

}  // namespace

std::string Directories::applicationHome()
{
    std::string root = environment("ORVANTA_HOME");
    return root.empty() ? home() : root;
}

std::string Directories::home()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string Directories::documents()
{
    std::string path = underRoot("Documents");
    if (path.empty())
        path = environment("XDG_DOCUMENTS_DIR");
    if (!Path::isAbsolute(path))
        path = documentsFromUserDirs();
    if (path.empty())
        path = Path::appendingPathComponent(home(), "Documents");
    return ensured(Path::tidied(path));
}

std::string Directories::applicationSupport()
{
    std::string path = underRoot("Library/Application Support");
    if (path.empty())
        path = Path::appendingPathComponent(xdgBase("XDG_DATA_HOME", ".local/share"), "orvanta");
    return ensured(path);
}

std::string Directories::caches()
{
    std::string path = underRoot("Library/Caches");
    if (path.empty())
        path = Path::appendingPathComponent(xdgBase("XDG_CACHE_HOME", ".cache"), "orvanta");
    return ensured(path);
}

std::string Directories::configuration()
{
    std::string path = underRoot("Config");
    if (path.empty())
        path = Path::appendingPathComponent(xdgBase("XDG_CONFIG_HOME", ".config"), "orvanta");
    return ensured(path);
}

std::string Directories::temporary()
{
    std::string path = underRoot("tmp");
    if (!path.empty())
        return ensured(path);
    std::string runtime = environment("XDG_RUNTIME_DIR");
    if (Path::isAbsolute(runtime))
        return privateFolder(runtime, "orvanta");
    std::string base = environment("TMPDIR");
    if (!Path::isAbsolute(base))
        base = "/tmp";
    return privateFolder(base, "orvanta-" + std::to_string(getuid()));
}

bool Directories::isPrivateFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid()
        && (status.st_mode & 077) == 0;
}

std::string Directories::privateFolder(const std::string& base, const std::string& name)
{
    std::string path = Path::appendingPathComponent(Path::tidied(base), name);
    ::mkdir(path.c_str(), 0700);
    if (isPrivateFolder(path))
        return path;
    // Someone else's folder, a link, or one others may enter: this process takes
    // a fresh folder of its own beside it, the same one for every later call.
    static std::mutex mutex;
    static std::map<std::string, std::string> fresh;
    std::lock_guard lock(mutex);
    auto& replacement = fresh[path];
    if (replacement.empty() || !isPrivateFolder(replacement)) {
        std::string pattern = path + "-XXXXXX";
        replacement = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    return replacement.empty() ? path : replacement;
}

}  // namespace platform
