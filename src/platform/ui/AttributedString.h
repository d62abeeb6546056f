#pragma once

#include "platform/ui/Color.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// Text as runs, each with an optional foreground colour (the label's text
// colour where unset).
struct AttributedString {
    struct Run {
        std::string text;
        std::optional<Color> foregroundColor;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;

    void append(std::string text, std::optional<Color> color = std::nullopt) { runs.push_back({std::move(text), color}); }
    std::string string() const
    {
        std::string s;
        for (const auto& r : runs)
            s += r.text;
        return s;
    }
    bool operator==(const AttributedString&) const = default;
};

}  // namespace ui
