#include "services/helpdesk/ui/HelpDeskColumn.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace services::helpdesk {

void HelpDeskColumn::addRow(std::vector<std::shared_ptr<ui::View>> views, double gapAfter)
{
    Row row;
    row.gapAfter = gapAfter;
    for (auto& view : views)
        row.views.push_back(view);
    rows_.push_back(std::move(row));
}

double HelpDeskColumn::layout(double top) const
{
    double y = top;
    for (const auto& row : rows_) {
        double height = 0;
        for (const auto& weak : row.views) {
            auto view = weak.lock();
            if (!view)
                continue;
            auto frame = view->frame();
            auto label = std::dynamic_pointer_cast<ui::Label>(view);
            if (label && label->numberOfLines() == 0)
                frame.size.height = wrappedHeight(*label, frame.size.width);
            frame.origin.y = y;
            view->setFrame(frame);
            height = std::max(height, frame.size.height);
        }
        y += height + row.gapAfter;
    }
    return y;
}

double HelpDeskColumn::wrappedHeight(const ui::Label& label, double width)
{
    auto font = label.font();
    // Wider than the average glyph of the window's sans faces, bold ones included.
    double glyph = font.size * (font.weight == ui::FontWeight::Regular ? 0.55 : 0.62);
    double lineHeight = std::ceil(font.size * 1.3);
    std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, width) / glyph));

    int lines = 0;
    std::istringstream paragraphs(label.text());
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
                continue;
            }
            if (used > 0)
                ++lines;
            // A word longer than a line breaks across lines of its own.
            lines += static_cast<int>((length - 1) / perLine);
            used = (length - 1) % perLine + 1;
        }
    }
    return std::max(1, lines) * lineHeight + 4;
}

}  // namespace services::helpdesk
