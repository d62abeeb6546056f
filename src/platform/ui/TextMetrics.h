#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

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
    using WrappedMeasure = std::function<Size(const std::string& text, const Font& font, double width)>;

    static double advance(const std::string& text, const Font& font);
    // Empty puts back the estimate.
    static void setMeasure(Measure measure);
    static double estimate(const std::string& text, const Font& font);

    // The size of the text wrapped at the width as a label with any number of
    // lines draws it: lines break between words, and inside a word only when
    // it is wider than a line.
    static Size wrappedSize(const std::string& text, const Font& font, double width);
    // Empty puts back the estimate.
    static void setWrappedMeasure(WrappedMeasure measure);
    // Errs on the tall side: glyphs a little wider than the window's sans faces.
    static Size estimateWrapped(const std::string& text, const Font& font, double width);
};

}  // namespace ui
