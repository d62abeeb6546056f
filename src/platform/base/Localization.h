#pragma once

#include <string>

namespace platform {

// The user-visible text for an English text. The translation comes from the
// table resources/strings/<language>.json (a JSON object of English text to
// translation) of the user's language, taken from LC_ALL, LC_MESSAGES or LANG
// ("de_DE.UTF-8" tries de_DE.json, then de.json). Without a table or an entry
// the English text itself is the answer.
std::string localized(const std::string& key);

// Forgets the loaded tables, so that a changed language or resources folder
// takes effect.
void resetLocalizationCache();

}  // namespace platform
