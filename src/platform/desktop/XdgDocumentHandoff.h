#pragma once

#include "platform/ui/DocumentHandoff.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The applications that declare a file's MIME type in their desktop entries
// (shared-mime-info globs for the type, XDG data folders for the entries), by
// their names; sending starts the chosen one with the file.
class XdgDocumentHandoff : public ui::DocumentHandoff {
public:
    struct Entry {
        std::string name;
        std::string exec;
        std::vector<std::string> mimeTypes;
    };

    std::vector<std::string> applicationsForUrl(const platform::Url& url) override;
    bool send(const platform::Url& url, const std::string& application) override;

    // The name of the type's default application, when it is one of the offered.
    std::optional<std::string> defaultApplicationForUrl(const platform::Url& url);

    static std::optional<std::string> mimeTypeOfPath(const std::string& path);
    // The command line of an Exec value with the file put in for %f, %F, %u, %U.
    static std::vector<std::string> commandLine(const std::string& exec, const std::string& path);
    static std::optional<Entry> readEntry(const std::string& desktopFile);

private:
    void loadEntries();
    bool loaded_ = false;
    // By desktop-file id, in the XDG data folders' order of precedence.
    std::vector<std::pair<std::string, Entry>> entries_;
};

}  // namespace desktop
