#pragma once

#include <compare>

namespace ui {

// A row of a table or an item of a collection within its section.
struct IndexPath {
    int section = 0;
    int item = 0;

    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    int row() const { return item; }

    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
