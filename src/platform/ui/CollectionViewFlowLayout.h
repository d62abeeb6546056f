#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <functional>
#include <vector>

namespace ui {

enum class ScrollDirection { Vertical, Horizontal };

// Items in lines: rows that wrap downwards when scrolling vertically, columns
// that wrap rightwards when scrolling horizontally. Items are packed from the
// start of each line at minimumInteritemSpacing; lines are minimumLineSpacing
// apart; each section is framed by sectionInset.
class CollectionViewFlowLayout {
public:
    using SizeForItem = std::function<Size(const IndexPath&)>;

    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size) { itemSize_ = size; }
    ScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(ScrollDirection direction) { direction_ = direction; }
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(EdgeInsets inset) { sectionInset_ = inset; }

    // Lays out the sections' items for a visible area of that size (the
    // collection view's bounds less its content inset).
    void prepare(Size area, const std::vector<int>& itemCounts, const SizeForItem& sizeForItem);
    Rect frameForItem(const IndexPath& indexPath) const;
    Size contentSize() const { return contentSize_; }
    const std::vector<std::vector<Rect>>& frames() const { return frames_; }

private:
    Size itemSize_{50, 50};
    ScrollDirection direction_ = ScrollDirection::Vertical;
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
    std::vector<std::vector<Rect>> frames_;
    Size contentSize_;
};

}  // namespace ui
