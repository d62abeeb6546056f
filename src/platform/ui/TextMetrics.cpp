#include "platform/ui/TextMetrics.h"

namespace ui {

namespace {

TextMetrics::Measure& installed()
{
    static TextMetrics::Measure measure;
    return measure;
}

}  // namespace

double TextMetrics::advance(const std::string& text, const Font& font)
{
    return installed() ? installed()(text, font) : estimate(text, font);
}

void TextMetrics::setMeasure(Measure measure)
{
    installed() = std::move(measure);
}

double TextMetrics::estimate(const std::string& text, const Font& font)
{
    std::size_t characters = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    return static_cast<double>(characters) * font.size * 0.55;
}

}  // namespace ui
