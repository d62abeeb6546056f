#pragma once

#include <locale>

namespace platform {

// The locale the user's environment asks for (LC_ALL, LANG, ...); the classic one
// when it names a locale this system does not have.
const std::locale& userLocale();

}  // namespace platform
