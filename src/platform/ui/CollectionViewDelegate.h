/*
 * Declares optional per-item hooks for a collection view: item size, about to be displayed, and
 * selection. They sit on top of the scroll delegate callbacks it inherits.
 */
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

#include <optional>

namespace ui {

class CollectionView;
class CollectionViewCell;

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Nothing: the flow layout's itemSize.
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) { return std::nullopt; }
    // Does nothing unless overridden.
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    // Ignores the selection unless overridden.
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
};

}  // namespace ui
