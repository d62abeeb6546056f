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
// under ~), and a folder of the user's own under $TMPDIR or /tmp (orvanta-<uid>).
class Directories {
public:
    static std::string documents();
    static std::string applicationSupport();
    static std::string caches();
    static std::string configuration();
    static std::string temporary();

    // The user's home folder: $HOME, else the password database's entry.
    static std::string home();
};

}  // namespace platform
