#pragma once

#include "platform/ui/VisibleCells.h"

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusableCellPool.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;
class CollectionViewFlowLayout;

// A grid of cells placed by a flow layout, with the same reuse and tiling as
// TableView. insertItemsAtIndexPaths checks the data source: the new counts
// must be the old counts plus the insertions, or it throws
// platform::Exception ("InternalInconsistency"). Items already shown keep
// their cells; only newly visible items are asked for. A batch
// (performBatchUpdates) checks once at its end and its completion runs after
// batchAnimationDuration.
class CollectionView : public ScrollView {
public:
    static constexpr double batchAnimationDuration = 0.3;

    explicit CollectionView(std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);
    ~CollectionView() override;
    std::string className() const override { return "CollectionView"; }

    std::shared_ptr<CollectionViewFlowLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }
    // Also the scroll delegate; held weakly.
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

    void registerCell(const std::string& identifier, ReusableCellPool::Builder builder);
    template <class T>
    void registerCellClass(const std::string& identifier)
    {
        registerCell(identifier, [] { return std::make_shared<T>(); });
    }
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
        const IndexPath& indexPath);
    std::size_t queuedCellCount(const std::string& identifier) const { return pool_.queuedCount(identifier); }

    void reloadData();
    int numberOfSections();
    int numberOfItemsInSection(int section);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});

    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // The point is in the collection view's own coordinates.
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    Rect frameForItemAtIndexPath(const IndexPath& indexPath);

    void layoutSubviews() override;
    bool handleTap(Point point) override;

private:
    void loadCountsIfNeeded();
    void prepareLayout();
    void tile();
    void applyInsertions(const std::vector<IndexPath>& indexPaths);

    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    ReusableCellPool pool_;
    bool needsReload_ = true;
    std::vector<int> counts_;
    VisibleCells<CollectionViewCell> visible_;
    int batchDepth_ = 0;
    std::vector<IndexPath> pendingInsertions_;
};

}  // namespace ui
