#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Standard base64 with padding.
class Base64 {
public:
    static std::string encode(const std::vector<std::uint8_t>& bytes);
    // Nothing for text that is not whole, padded base64.
    static std::optional<std::vector<std::uint8_t>> decode(const std::string& text);
};

}  // namespace platform
