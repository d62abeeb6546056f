/*
 * Holds the cells a table or collection shows, keyed by index path, in a map the owner edits
 * directly through map(). cells() and paths() copy out values and keys in the map's key order, so
 * the two vectors line up index by index.
 */
#pragma once

#include "platform/ui/IndexPath.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// The cells a table or collection shows, by index path, and the questions both
// answer about them.
template <class Cell>
class VisibleCells {
public:
    using Map = std::map<IndexPath, std::shared_ptr<Cell>>;

    Map& map() { return cells_; }
    const Map& map() const { return cells_; }

    std::vector<std::shared_ptr<Cell>> cells() const
    {
        std::vector<std::shared_ptr<Cell>> cells;
        for (const auto& [path, cell] : cells_)
            cells.push_back(cell);
        return cells;
    }

    std::vector<IndexPath> paths() const
    {
        std::vector<IndexPath> paths;
        for (const auto& [path, cell] : cells_)
            paths.push_back(path);
        return paths;
    }

    std::shared_ptr<Cell> cellAt(const IndexPath& path) const
    {
        auto it = cells_.find(path);
        return it == cells_.end() ? nullptr : it->second;
    }

    // Scans every entry and compares addresses, so only that very cell object matches; a cell that
    // is not shown yields nullopt.
    std::optional<IndexPath> pathOf(const Cell& cell) const
    {
        for (const auto& [path, shown] : cells_) {
            if (shown.get() == &cell)
                return path;
        }
        return std::nullopt;
    }

private:
    Map cells_;
};

}  // namespace ui
