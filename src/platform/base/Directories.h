#pragma once

#include <string>

namespace platform {

// The application's folders. Each call reads the environment afresh and creates
// the folder (with its parents) when it is missing; a folder that cannot be
// created is still answered.
//
// With ORVANTA_HOME set, everything lives under that one root:
//   Documents, Library/Application Support, Library/Caches, Config, tmp.
// Otherwise the XDG locations: the user's documents folder ($XDG_DOCUMENTS_DIR,
// the user-dirs.dirs entry, or ~/Documents), $XDG_DATA_HOME/orvanta,
// $XDG_CACHE_HOME/orvanta, $XDG_CONFIG_HOME/orvanta (with the usual defaults
// under ~), and a private temporary folder: $XDG_RUNTIME_DIR/orvanta when that
// variable is set, else orvanta-<uid> under $TMPDIR or /tmp.
//
// The temporary folder is private: a folder (not a link) owned by the user that
// no one else may enter. When the usual one is not (another account made it
// first, say), the process uses a fresh private folder beside it instead.
class Directories {
public:
    static std::string documents();
    static std::string applicationSupport();
    static std::string caches();
    static std::string configuration();
    static std::string temporary();

    // The user's home folder: $HOME, else the password database's entry.
    static std::string home();
    // The program's own home, from which every folder it offers by default
    // derives: ORVANTA_HOME when set, else the user's home folder.
    static std::string applicationHome();

    // Whether the folder is the user's own, is no link, and is closed to others.
    static bool isPrivateFolder(const std::string& path);
    // base/name made private (mode 0700) when missing; when it is not private,
    // a fresh private folder beside it, made once per process.
    static std::string privateFolder(const std::string& base, const std::string& name);
};

}  // namespace platform
