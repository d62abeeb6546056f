/*
 * Stacks rows of views down a column: addRow records each row's views, held weakly, and the gap
 * below it. layout walks the rows from a given top and sets each view's y. It sizes wrapping
 * labels and text fields to their text at their current width, then moves down by the tallest view
 * plus the gap. It can run again whenever widths or text change.
 */
#include "services/helpdesk/ui/HelpDeskColumn.h"

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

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
            // A view already freed is skipped and adds no height.
            if (!view)
                continue;
            auto frame = view->frame();
            auto label = std::dynamic_pointer_cast<ui::Label>(view);
            if (label && label->numberOfLines() == 0)
                frame.size.height = wrappedHeight(*label, frame.size.width);
            // A wrapping field is as tall as its text, with room for a few lines.
            auto field = std::dynamic_pointer_cast<ui::TextField>(view);
            if (field && field->wrapsText()) {
                frame.size.height = std::max(field->sizeThatFits({ frame.size.width, 0 }).height,
                    MinimumFieldLines * field->lineHeight() + 2 * ui::TextField::kTextInset);
            }
            frame.origin.y = y;
            view->setFrame(frame);
            height = std::max(height, frame.size.height);
        }
        // Example: from top 24, a 36-high row with gap 12 puts the next row at 72.
        y += height + row.gapAfter;
    }
    return y;
}

double HelpDeskColumn::wrappedHeight(const ui::Label& label, double width)
{
    return label.wrappedHeight(width);
}

}  // namespace services::helpdesk
