#pragma once

#include <memory>
#include <vector>

namespace ui {
class Label;
class View;
}

namespace services::helpdesk {

// Lays a help-desk screen out as rows stacked from the top, at whatever width
// the screen has: each view keeps its horizontal place (its autoresizing rules
// follow the width), a wrapping label or text field is as tall as its text
// needs at its width, and a row is as tall as its tallest view.
class HelpDeskColumn {
public:
    // A text field that wraps is never shorter than this many lines.
    static constexpr double MinimumFieldLines = 3;

    // Views side by side in one row, then a gap before the next row.
    void addRow(std::vector<std::shared_ptr<ui::View>> views, double gapAfter);
    // Places the rows from top down; the bottom of the last row.
    double layout(double top) const;

    // The height a wrapping label draws its text in at this width, as the
    // toolkit's text metrics measure it (the window's real glyphs where the
    // front-end has installed its measure).
    static double wrappedHeight(const ui::Label& label, double width);

private:
    struct Row {
        std::vector<std::weak_ptr<ui::View>> views;
        double gapAfter = 0;
    };
    std::vector<Row> rows_;
};

}  // namespace services::helpdesk
