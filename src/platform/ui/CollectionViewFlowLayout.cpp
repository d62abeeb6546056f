/*
 * Computes item frames and the content size for a flow layout from per-section item counts.
 * prepare walks the sections in order, placing items along a line and wrapping to a new line when
 * an item would run past the line's end. It stores the frames that frameForItem and frames() later
 * read, so prepare must run before those give anything useful.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

void CollectionViewFlowLayout::prepare(Size area, const std::vector<int>& itemCounts, const SizeForItem& sizeForItem)
{
    bool vertical = direction_ == ScrollDirection::Vertical;
    // Work in (along-the-line, across-the-lines) coordinates, then swap back.
    double lineStartInset = vertical ? sectionInset_.left : sectionInset_.top;
    double lineEndInset = vertical ? sectionInset_.right : sectionInset_.bottom;
    double sectionStartInset = vertical ? sectionInset_.top : sectionInset_.left;
    double sectionEndInset = vertical ? sectionInset_.bottom : sectionInset_.right;
    double lineLength = (vertical ? area.width : area.height) - lineStartInset - lineEndInset;
    double along = 0;
    double across = 0;
    double extent = 0;
    frames_.clear();
    // Each section begins on a fresh line after its start inset; across carries over from the
    // previous section, so sections stack one after another.
    for (std::size_t s = 0; s < itemCounts.size(); ++s) {
        std::vector<Rect> frames;
        across += sectionStartInset;
        along = lineStartInset;
        double lineThickness = 0;
        for (int i = 0; i < itemCounts[s]; ++i) {
            // A null sizeForItem means every item uses itemSize_.
            Size size = sizeForItem ? sizeForItem(IndexPath::forItem(i, int(s))) : itemSize_;
            double a = vertical ? size.width : size.height;
            double t = vertical ? size.height : size.width;
            // Wrap only when the line already holds an item, so an oversized item still gets a
            // line of its own, and this item would pass the line end. The 1e-9 keeps an exact fit
            // on the line. Example, vertical, width 170, left and right insets 10, items 50 wide,
            // spacing 10: lineLength is 150, the first item sits at 10 and the second at 70, and
            // the third at 130 would end at 180 > 160, so it wraps; that gives two per row.
            if (along > lineStartInset && along + a > lineStartInset + lineLength + 1e-9) {
                across += lineThickness + lineSpacing_;
                along = lineStartInset;
                lineThickness = 0;
            }
            frames.push_back(vertical ? Rect(along, across, a, t) : Rect(across, along, t, a));
            // extent keeps the farthest line end, plus the end inset, across all sections.
            extent = std::max(extent, along + a + lineEndInset);
            along += a + interitemSpacing_;
            lineThickness = std::max(lineThickness, t);
        }
        // Closes the section past its thickest item plus the end inset; an empty section still
        // takes up both of its insets.
        across += lineThickness + sectionEndInset;
        frames_.push_back(std::move(frames));
    }
    // Along the lines, the content is never smaller than the visible area; across them, it is the
    // summed thickness of all sections.
    contentSize_ = vertical ? Size{std::max(extent, area.width), across} : Size{across, std::max(extent, area.height)};
}

Rect CollectionViewFlowLayout::frameForItem(const IndexPath& indexPath) const
{
    // Out-of-range paths give an empty rect instead of failing.
    if (indexPath.section < 0 || indexPath.section >= int(frames_.size()) || indexPath.item < 0
        || indexPath.item >= int(frames_[indexPath.section].size()))
        return {};
    return frames_[indexPath.section][indexPath.item];
}

}  // namespace ui
