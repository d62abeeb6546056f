/*
 * Declares what a collection view asks its data source for: the number of sections, the item count
 * of each section and the cell for each item.
 */
#pragma once

#include "platform/ui/IndexPath.h"

#include <memory>

namespace ui {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    // Defaults to a single section.
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
        const IndexPath& indexPath) = 0;
};

}  // namespace ui
