#pragma once

#include "platform/ui/Font.h"

#include <functional>
#include <string>

namespace ui {

// How wide a run of text is in one line. The toolkit estimates from the font
// size; a front-end that draws text installs its own measure so that what the
// toolkit computes (where a click puts a text field's caret) matches what it
// draws.
class TextMetrics {
public:
    using Measure = std::function<double(const std::string& text, const Font& font)>;

    static double advance(const std::string& text, const Font& font);
    // Empty puts back the estimate.
    static void setMeasure(Measure measure);
    static double estimate(const std::string& text, const Font& font);
};

}  // namespace ui
