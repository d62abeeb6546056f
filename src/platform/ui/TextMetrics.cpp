#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui {

namespace {

TextMetrics::Measure& installed()
{
    static TextMetrics::Measure measure;
    return measure;
}

TextMetrics::WrappedMeasure& installedWrapped()
{
    static TextMetrics::WrappedMeasure measure;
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

Size TextMetrics::wrappedSize(const std::string& text, const Font& font, double width)
{
    return installedWrapped() ? installedWrapped()(text, font, width) : estimateWrapped(text, font, width);
}

void TextMetrics::setWrappedMeasure(WrappedMeasure measure)
{
    installedWrapped() = std::move(measure);
}

Size TextMetrics::estimateWrapped(const std::string& text, const Font& font, double width)
{
    double glyph = font.size * (font.weight == FontWeight::Regular ? 0.55 : 0.62);
    double lineHeight = std::ceil(font.size * 1.3);
    std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, width) / glyph));

    int lines = 0;
    std::size_t widest = 0;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        ++lines;
        std::size_t used = 0;
        std::istringstream words(paragraph);
        for (std::string word; words >> word;) {
            std::size_t length = 0;
            for (unsigned char c : word)
                length += (c & 0xC0) != 0x80;
            std::size_t needed = used == 0 ? length : used + 1 + length;
            if (needed <= perLine) {
                used = needed;
                widest = std::max(widest, used);
                continue;
            }
            if (used > 0)
                ++lines;
            // A word longer than a line breaks across lines of its own.
            lines += static_cast<int>((length - 1) / perLine);
            used = (length - 1) % perLine + 1;
            widest = std::max(widest, std::min(length, perLine));
        }
    }
    return { static_cast<double>(widest) * glyph, std::max(1, lines) * lineHeight + 4 };
}

}  // namespace ui
