/*
 * Reads the office's callback payloads, which come either as plain text or as a JSON object. Each
 * public reader first tries object(), which parses only text that begins with '{' and never
 * throws, then takes fields through textMember, so a boolean member and its string form read
 * alike. Malformed input gives an empty or default result instead of an exception.
 */
#include "vexo/LokPayload.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace vexo {

namespace {

using Json = nlohmann::json;

// The payload as a JSON object, or nothing when it is no object.
std::optional<Json> object(const std::string& payload)
{
    // Checking the first character keeps plain-text payloads such as "EMPTY" or "false" away from
    // the parser.
    if (payload.empty() || payload.front() != '{')
        return std::nullopt;
    // With exceptions off, invalid JSON parses to a discarded value, which is no object and so
    // reads as nothing.
    auto json = Json::parse(payload, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

// A member that is a string, or that is a boolean (the office writes some
// flags either way), as text; nothing for a missing member or any other type.
std::optional<std::string> textMember(const Json& json, const char* key)
{
    auto found = json.find(key);
    if (found == json.end())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_boolean())
        return found->get<bool>() ? "true" : "false";
    return std::nullopt;
}

}  // namespace

std::vector<PageRect> LokPayload::rectangles(const std::string& payload)
{
    std::string text = payload;
    // {"rectangle":"0, 0, 100, 200"} gives the text "0, 0, 100, 200"; an object without a text
    // member leaves empty text and so no rectangles.
    if (!text.empty() && text.front() == '{') {
        auto json = object(payload);
        text = json ? textMember(*json, "rectangle").value_or("") : "";
    }
    std::vector<PageRect> rects;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ';')) {
        PageRect rect;
        char comma;
        std::istringstream values(part);
        // Each part needs four numbers with one separator character between them; "10, 20, 30, 40;
        // 50, 60, 70, 80" gives two rectangles, while "EMPTY" fails the first number and adds
        // none.
        if (values >> rect.x >> comma >> rect.y >> comma >> rect.width >> comma >> rect.height)
            rects.push_back(rect);
    }
    return rects;
}

std::optional<bool> LokPayload::modifiedStatus(const std::string& payload)
{
    static const std::string prefix = ".uno:ModifiedStatus=";
    // rfind at position 0 tests for the prefix; any value after it other than exactly "true" reads
    // as false.
    if (payload.rfind(prefix, 0) == 0)
        return payload.substr(prefix.size()) == "true";
    // The substring test spares a JSON parse for every other state change.
    if (payload.find("ModifiedStatus") == std::string::npos)
        return std::nullopt;
    auto json = object(payload);
    if (!json || textMember(*json, "commandName") != ".uno:ModifiedStatus")
        return std::nullopt;
    // A missing or non-text state reads as false rather than nothing.
    return textMember(*json, "state") == "true";
}

std::string LokPayload::hyperlink(const std::string& payload)
{
    if (auto json = object(payload))
        return textMember(*json, "url").value_or("");
    return payload;
}

bool LokPayload::cursorVisible(const std::string& payload)
{
    // Only an explicit false hides the cursor; a missing member or any other value reads as shown.
    if (auto json = object(payload))
        return textMember(*json, "visible") != "false";
    return payload != "false";
}

std::string LokPayload::commandValues(const std::string& reply)
{
    auto json = object(reply);
    return json ? textMember(*json, "commandValues").value_or("") : "";
}

}  // namespace vexo
