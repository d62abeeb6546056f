#include "platform/desktop/SdlClipboard.h"

#include <SDL.h>

namespace desktop {

std::optional<std::string> SdlClipboard::string()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string result = text;
    SDL_free(text);
    return result;
}

bool SdlClipboard::hasString()
{
    return SDL_HasClipboardText();
}

void SdlClipboard::setString(const std::string& text)
{
    SDL_SetClipboardText(text.c_str());
}

}  // namespace desktop
