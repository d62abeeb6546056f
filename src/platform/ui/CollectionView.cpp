#include "platform/ui/CollectionView.h"

#include "platform/base/Exception.h"
#include "platform/ui/Animation.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

CollectionView::CollectionView(std::shared_ptr<CollectionViewFlowLayout> layout)
    : layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout)
{
    layout_ = std::move(layout);
    setNeedsLayout();
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate)
{
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
    setNeedsLayout();
}

void CollectionView::registerCell(const std::string& identifier, ReusableCellPool::Builder builder)
{
    pool_.registerBuilder(identifier, std::move(builder));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, const IndexPath&)
{
    auto cell = std::dynamic_pointer_cast<CollectionViewCell>(pool_.dequeue(identifier));
    if (!cell)
        throw platform::Exception("InternalInconsistency",
            "could not dequeue a cell with identifier " + identifier + ": no cell is registered for it");
    return cell;
}

void CollectionView::reloadData()
{
    needsReload_ = true;
    setNeedsLayout();
}

void CollectionView::loadCountsIfNeeded()
{
    if (!needsReload_)
        return;
    needsReload_ = false;
    for (auto& [path, cell] : visible_.map())
        pool_.enqueue(cell);
    visible_.map().clear();
    counts_.clear();
    if (auto source = dataSource()) {
        int sections = source->numberOfSectionsInCollectionView(*this);
        for (int s = 0; s < sections; ++s)
            counts_.push_back(source->numberOfItemsInSection(*this, s));
    }
    prepareLayout();
}

void CollectionView::prepareLayout()
{
    Size area{bounds().width() - contentInset().left - contentInset().right,
        bounds().height() - contentInset().top - contentInset().bottom};
    auto delegate = collectionDelegate();
    CollectionViewFlowLayout::SizeForItem sizeFor;
    if (delegate) {
        sizeFor = [this, delegate](const IndexPath& path) {
            return delegate->sizeForItemAtIndexPath(*this, path).value_or(layout_->itemSize());
        };
    }
    layout_->prepare(area, counts_, sizeFor);
    setContentSize(layout_->contentSize());
}

int CollectionView::numberOfSections()
{
    loadCountsIfNeeded();
    return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section)
{
    loadCountsIfNeeded();
    return section >= 0 && section < int(counts_.size()) ? counts_[section] : 0;
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths)
{
    if (batchDepth_ > 0) {
        pendingInsertions_.insert(pendingInsertions_.end(), indexPaths.begin(), indexPaths.end());
        return;
    }
    applyInsertions(indexPaths);
    Animation::run("batch", batchAnimationDuration, AnimationOptions::None, {}, {});
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion)
{
    ++batchDepth_;
    if (updates)
        updates();
    --batchDepth_;
    if (batchDepth_ == 0) {
        auto insertions = std::move(pendingInsertions_);
        pendingInsertions_.clear();
        applyInsertions(insertions);
    }
    Animation::run("batch", batchAnimationDuration, AnimationOptions::None, {}, std::move(completion));
}

void CollectionView::applyInsertions(const std::vector<IndexPath>& indexPaths)
{
    if (needsReload_) {
        // Nothing was loaded yet: the next layout pass reads everything anyway.
        return;
    }
    auto expected = counts_;
    for (const auto& p : indexPaths) {
        if (p.section < 0 || p.section >= int(expected.size()))
            throw platform::Exception("InternalInconsistency", "attempt to insert an item into a section that does not exist");
        ++expected[p.section];
    }
    std::vector<int> actual;
    if (auto source = dataSource()) {
        int sections = source->numberOfSectionsInCollectionView(*this);
        for (int s = 0; s < sections; ++s)
            actual.push_back(source->numberOfItemsInSection(*this, s));
    }
    if (actual != expected)
        throw platform::Exception("InternalInconsistency",
            "invalid number of items: the count after the update must equal the count before it plus the inserted items");
    auto sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& p : sorted) {
        std::map<IndexPath, std::shared_ptr<CollectionViewCell>> shifted;
        for (auto& [path, cell] : visible_.map()) {
            IndexPath moved = path;
            if (path.section == p.section && path.item >= p.item)
                ++moved.item;
            shifted[moved] = cell;
        }
        visible_.map() = std::move(shifted);
    }
    counts_ = std::move(actual);
    prepareLayout();
    setNeedsLayout();
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (needsReload_)
        loadCountsIfNeeded();
    else
        prepareLayout();
    tile();
}

void CollectionView::tile()
{
    Rect visibleRect = bounds();
    const auto& frames = layout_->frames();
    for (auto it = visible_.map().begin(); it != visible_.map().end();) {
        Rect frame = layout_->frameForItem(it->first);
        if (!frame.isEmpty() && frame.intersects(visibleRect)) {
            it->second->setFrame(frame);
            ++it;
            continue;
        }
        pool_.enqueue(it->second);
        it = visible_.map().erase(it);
    }
    auto source = dataSource();
    if (!source)
        return;
    auto delegate = collectionDelegate();
    for (int s = 0; s < int(frames.size()); ++s) {
        for (int i = 0; i < int(frames[s].size()); ++i) {
            IndexPath path = IndexPath::forItem(i, s);
            if (!frames[s][i].intersects(visibleRect) || visible_.map().count(path))
                continue;
            auto cell = source->cellForItemAtIndexPath(*this, path);
            if (!cell)
                continue;
            cell->setFrame(frames[s][i]);
            addSubview(cell);
            visible_.map()[path] = cell;
            if (delegate)
                delegate->willDisplayCell(*this, *cell, path);
        }
    }
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells()
{
    layoutIfNeeded();
    return visible_.cells();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems()
{
    layoutIfNeeded();
    return visible_.paths();
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath)
{
    layoutIfNeeded();
    return visible_.cellAt(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    return visible_.pathOf(cell);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point)
{
    loadCountsIfNeeded();
    const auto& frames = layout_->frames();
    for (int s = 0; s < int(frames.size()); ++s) {
        for (int i = 0; i < int(frames[s].size()); ++i) {
            if (frames[s][i].contains(point))
                return IndexPath::forItem(i, s);
        }
    }
    return std::nullopt;
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& indexPath)
{
    loadCountsIfNeeded();
    return layout_->frameForItem(indexPath);
}

bool CollectionView::handleTap(Point point)
{
    auto path = indexPathForItemAtPoint(point);
    if (!path)
        return false;
    auto keepAlive = shared_from_this();
    if (auto d = collectionDelegate())
        d->didSelectItemAtIndexPath(*this, *path);
    return true;
}

}  // namespace ui
