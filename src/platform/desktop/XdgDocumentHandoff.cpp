/*
 * Finds the installed applications that can open a file and launches one with it, following the
 * freedesktop conventions. The file's MIME type comes from the shared-mime-info globs2 files,
 * matched on the end of the file name. The applications come from desktop entries under each data
 * folder's applications directory, read once and cached in entries_ in order of precedence. The
 * default application is looked up in mimeapps.list by desktop-file id and mapped back to a cached
 * entry's name. send turns the chosen entry's Exec value into an argument vector and spawns it
 * detached.
 */
#include "platform/desktop/XdgDocumentHandoff.h"

#include "platform/base/Directories.h"
#include "platform/base/SettingsFile.h"
#include "platform/base/Url.h"
#include "platform/desktop/Process.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace desktop {

namespace {

// Empty pieces are dropped, so "a;;b;" gives {"a","b"}.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// The user's data folder comes first, then the system ones; loadEntries and mimeTypeOfPath rely on
// this order of precedence. An empty variable counts as unset.
std::vector<std::string> dataFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    folders.push_back(home && *home ? home : platform::Directories::home() + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    for (const auto& d : split(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
        folders.push_back(d);
    return folders;
}

// The lines of a settings file of the desktop's; nothing when what is at the
// name is not a regular file of a sensible size (a pipe would hold us up).
std::istringstream settingsText(const std::string& path)
{
    constexpr std::size_t MaximumBytes = 8 << 20;
    return std::istringstream(platform::SettingsFile::read(path, MaximumBytes).text.value_or(std::string()));
}

std::string lower(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::string> defaultFromMimeApps(const std::string& type)
{
    std::vector<std::string> files;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The user's config file is searched before every data folder's, and the first file with a
    // line for the type decides.
    files.push_back(std::string(config && *config ? config : platform::Directories::home() + "/.config") + "/mimeapps.list");
    for (const auto& d : dataFolders())
        files.push_back(d + "/applications/mimeapps.list");
    for (const auto& file : files) {
        auto in = settingsText(file);
        std::string line;
        bool inDefaults = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                // Only lines under a [Default Applications] header count; any other header ends
                // that section.
                inDefaults = line == "[Default Applications]";
                continue;
            }
            // The line must begin with the exact type followed by "=". For example,
            // "text/plain=a.desktop;b.desktop;" gives "a.desktop", the first id listed.
            if (inDefaults && line.rfind(type + "=", 0) == 0) {
                auto ids = split(line.substr(type.size() + 1), ';');
                if (!ids.empty())
                    return ids.front();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> XdgDocumentHandoff::mimeTypeOfPath(const std::string& path)
{
    // Matching ignores case, because both the name and each glob are lowered.
    std::string name = lower(std::filesystem::path(path).filename().string());
    // The heaviest glob wins; among equals, the longest.
    std::optional<std::string> best;
    int bestWeight = -1;
    std::size_t bestLength = 0;
    for (const auto& folder : dataFolders()) {
        auto in = settingsText(folder + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            auto fields = split(line, ':');
            // Each line reads weight:type:glob. Only globs of the form *suffix are used, and a
            // bare "*" is skipped.
            if (fields.size() < 3 || fields[2].size() < 2 || fields[2][0] != '*')
                continue;
            std::string suffix = lower(fields[2].substr(1));
            // A suffix that still holds a wildcard is skipped, as is one that does not end the
            // name.
            if (suffix.find_first_of("*?[") != std::string::npos || name.size() < suffix.size()
                || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // For "Backup.TAR.GZ", the globs "50:application/gzip:*.gz" and
            // "50:application/x-compressed-tar:*.tar.gz" both match at weight 50, and the longer
            // ".tar.gz" wins. A weight that is not a number reads as 0.
            int weight = std::atoi(fields[0].c_str());
            if (weight > bestWeight || (weight == bestWeight && suffix.size() > bestLength)) {
                best = fields[1];
                bestWeight = weight;
                bestLength = suffix.size();
            }
        }
        // The first folder with any match decides, so the user's globs override the system's.
        if (best)
            break;
    }
    return best;
}

std::optional<XdgDocumentHandoff::Entry> XdgDocumentHandoff::readEntry(const std::string& desktopFile)
{
    auto contents = platform::SettingsFile::read(desktopFile, 1 << 20);
    if (!contents.text)
        return std::nullopt;
    std::istringstream in(*contents.text);
    Entry entry;
    bool inMain = false;
    bool hidden = false;
    std::string line;
    // Keys count only within [Desktop Entry], and a repeated key overwrites the earlier one.
    // Localized keys such as Name[fr] are not equal to Name and are ignored.
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "MimeType")
            entry.mimeTypes = split(value, ';');
        else if ((key == "NoDisplay" || key == "Hidden") && value == "true")
            hidden = true;
        else if (key == "Type" && value != "Application")
            hidden = true;
    }
    // An entry is offered only if it is an application, is not marked Hidden or NoDisplay, and has
    // both a name and a command.
    if (hidden || entry.name.empty() || entry.exec.empty())
        return std::nullopt;
    return entry;
}

std::vector<std::string> XdgDocumentHandoff::commandLine(const std::string& exec, const std::string& path)
{
    // Exec values quote with double quotes and escape with backslashes.
    std::vector<std::string> words;
    std::string word;
    // any records that a quote pair was seen, so "" still makes an empty word.
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        // A backslash escapes the next character only inside quotes; outside quotes it is kept as
        // it is.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any || !word.empty())
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.empty())
        words.push_back(word);

    std::vector<std::string> argv;
    bool placed = false;
    for (const auto& w : words) {
        // A field code standing as a whole word is replaced by the path, or by its file URL for %u
        // and %U, and the file counts as placed.
        if (w == "%f" || w == "%F" || w == "%u" || w == "%U") {
            argv.push_back(w == "%u" || w == "%U" ? platform::Url::fileURLWithPath(path).absoluteString() : path);
            placed = true;
            continue;
        }
        std::string out;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // Inside a word, %% becomes % and any other code letter is removed along with its %. A
            // lone % at the end of a word is kept.
            if (w[i] == '%' && i + 1 < w.size()) {
                char code = w[++i];
                if (code == '%')
                    out += '%';
                // Other field codes (%i, %c, %k, ...) are dropped.
            } else {
                out += w[i];
            }
        }
        // A word made only of dropped codes, such as %i, leaves no empty argument behind.
        if (!out.empty())
            argv.push_back(out);
    }
    // An Exec value with no whole-word file code gets the path appended, so "viewer -n" gives
    // {"viewer","-n",path}.
    if (!placed)
        argv.push_back(path);
    return argv;
}

void XdgDocumentHandoff::loadEntries()
{
    // Entries are read once per object, so files installed afterwards are not seen by it.
    if (loaded_)
        return;
    loaded_ = true;
    std::set<std::string> seen;
    for (const auto& folder : dataFolders()) {
        std::error_code error;
        std::filesystem::path applications = folder + "/applications";
        if (!std::filesystem::is_directory(applications, error))
            continue;
        std::vector<std::filesystem::path> files;
        for (auto it = std::filesystem::recursive_directory_iterator(applications, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().extension() == ".desktop")
                files.push_back(it->path());
        }
        // Sorting makes the order within a folder the same on every run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The id is the path below applications with slashes turned into dashes, so
            // sub/app.desktop becomes sub-app.desktop.
            std::string id = std::filesystem::relative(file, applications, error).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is marked seen before the file is read. An entry in a folder of higher
            // precedence therefore masks the same id further down, even when it is hidden or
            // unreadable itself.
            if (!seen.insert(id).second)
                continue;
            if (auto entry = readEntry(file.string()); entry && !entry->mimeTypes.empty())
                entries_.emplace_back(id, std::move(*entry));
        }
    }
}

std::vector<std::string> XdgDocumentHandoff::applicationsForUrl(const platform::Url& url)
{
    std::vector<std::string> names;
    // Only file URLs have a type; any other URL offers no applications.
    auto type = url.isFileURL() ? mimeTypeOfPath(url.path()) : std::nullopt;
    if (!type)
        return names;
    loadEntries();
    for (const auto& [id, entry] : entries_) {
        bool declares = std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), *type) != entry.mimeTypes.end();
        // Two entries with the same name are offered once.
        if (declares && std::find(names.begin(), names.end(), entry.name) == names.end())
            names.push_back(entry.name);
    }
    return names;
}

std::optional<std::string> XdgDocumentHandoff::defaultApplicationForUrl(const platform::Url& url)
{
    auto type = url.isFileURL() ? mimeTypeOfPath(url.path()) : std::nullopt;
    if (!type)
        return std::nullopt;
    auto id = defaultFromMimeApps(*type);
    if (!id)
        return std::nullopt;
    loadEntries();
    for (const auto& [entryId, entry] : entries_) {
        // The default's id must match a kept entry; a hidden entry, or one that declares no type,
        // gives nothing.
        if (entryId == *id)
            return entry.name;
    }
    return std::nullopt;
}

bool XdgDocumentHandoff::send(const platform::Url& url, const std::string& application)
{
    loadEntries();
    for (const auto& [id, entry] : entries_) {
        // Launches the first entry with that name and returns whether spawning succeeded; gives
        // false when no entry has the name.
        if (entry.name == application)
            return Process::spawnDetached(commandLine(entry.exec, url.path()));
    }
    return false;
}

}  // namespace desktop
