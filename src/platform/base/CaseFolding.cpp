#include "platform/base/CaseFolding.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace platform {

std::string caseFolded(std::string_view text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string folded(text);
        std::transform(folded.begin(), folded.end(), folded.begin(),
            [](unsigned char c) { return static_cast<char>(g_ascii_tolower(static_cast<gchar>(c))); });
        return folded;
    }
    std::unique_ptr<gchar, decltype(&g_free)> folded(
        g_utf8_casefold(text.data(), static_cast<gssize>(text.size())), &g_free);
    return folded ? std::string(folded.get()) : std::string(text);
}

}  // namespace platform
