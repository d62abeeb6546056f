#pragma once

#include "vexo/EngineTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace vexo {

// Reads the payloads of the office's callbacks. A payload comes from another
// program's thread in whatever shape that office version gives it: anything
// malformed, or a field of another JSON type than expected, reads as nothing
// rather than raising.
class LokPayload {
public:
    // The rectangles of a cursor or selection payload, in twips: "x, y, w, h"
    // each, separated by ";", possibly inside a JSON object's "rectangle";
    // "EMPTY" or nothing for none.
    static std::vector<PageRect> rectangles(const std::string& payload);
    // The document's modified state from a state-change payload, either
    // ".uno:ModifiedStatus=true" or a JSON object with "commandName" and
    // "state"; nothing for any other state change.
    static std::optional<bool> modifiedStatus(const std::string& payload);
    // The address of a clicked link: the payload itself, or a JSON object's "url".
    static std::string hyperlink(const std::string& payload);
    // Whether the text cursor shows: "true"/"false", or a JSON object's "visible".
    static bool cursorVisible(const std::string& payload);
    // The "commandValues" text of the office's answer to a command-values query.
    static std::string commandValues(const std::string& reply);
};

}  // namespace vexo
