#pragma once

#include "vexo/EngineTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

// The office's key events: its key codes and modifiers, and what each key of
// the editor sends.
class LokKeys {
public:
    static constexpr int Down = 1024;
    static constexpr int Up = 1025;
    static constexpr int Left = 1026;
    static constexpr int Right = 1027;
    static constexpr int Home = 1028;
    static constexpr int End = 1029;
    static constexpr int PageUp = 1030;
    static constexpr int PageDown = 1031;
    static constexpr int Return = 1280;
    static constexpr int Escape = 1281;
    static constexpr int Tab = 1282;
    static constexpr int Backspace = 1283;
    static constexpr int Delete = 1286;
    static constexpr int Shift = 4096;
    static constexpr int Control = 8192;

    // The character and the key code with modifiers an editor key sends.
    struct Code {
        int character = 0;
        int key = 0;
    };
    static std::optional<Code> code(EditKey key, bool extendSelection);

    // The characters of UTF-8 text; a malformed sequence reads as U+FFFD.
    static std::u32string decodeUtf8(const std::string& text);
};

}  // namespace vexo
