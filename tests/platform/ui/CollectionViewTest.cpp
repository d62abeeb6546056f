#include "platform/ui/CollectionView.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int count = 6;
    int asked = 0;
    std::vector<IndexPath> selected;
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override
    {
        ++asked;
        return view.dequeueReusableCellWithReuseIdentifier("Thumb", path);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override { selected.push_back(path); }
};

struct CollectionFixture : testing::Test {
    std::shared_ptr<CollectionView> grid = std::make_shared<CollectionView>();
    std::shared_ptr<Items> items = std::make_shared<Items>();
    CollectionFixture()
    {
        auto layout = grid->collectionViewLayout();
        layout->setItemSize({100, 100});
        layout->setMinimumInteritemSpacing(10);
        layout->setMinimumLineSpacing(10);
        layout->setSectionInset({5, 5, 5, 5});
        grid->setFrame(Rect(0, 0, 330, 400));
        grid->registerCellClass<CollectionViewCell>("Thumb");
        grid->setDataSource(items);
        grid->setDelegate(items);
    }
};

}  // namespace

TEST_F(CollectionFixture, FlowLayoutWrapsLinesAndAnswersPointQueries)
{
    // 330 wide less 10 of insets: three items of 100 with 10 between fit a line.
    EXPECT_EQ(grid->frameForItemAtIndexPath(IndexPath::forItem(2, 0)), Rect(225, 5, 100, 100));
    EXPECT_EQ(grid->frameForItemAtIndexPath(IndexPath::forItem(3, 0)), Rect(5, 115, 100, 100));
    EXPECT_EQ(grid->contentSize().height, 5 + 100 + 10 + 100 + 5);
    EXPECT_EQ(grid->indexPathForItemAtPoint({120, 50}), IndexPath::forItem(1, 0));
    EXPECT_EQ(grid->indexPathForItemAtPoint({110, 50}), std::nullopt);  // in the spacing
    EXPECT_EQ(grid->visibleCells().size(), 6u);
    auto cell = grid->cellForItemAtIndexPath(IndexPath::forItem(4, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(grid->indexPathForCell(*cell), IndexPath::forItem(4, 0));

    grid->collectionViewLayout()->setScrollDirection(ScrollDirection::Horizontal);
    grid->setFrame(Rect(0, 0, 330, 110));
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->frameForItemAtIndexPath(IndexPath::forItem(1, 0)), Rect(115, 5, 100, 100));
}

TEST_F(CollectionFixture, BatchInsertKeepsShownCellsAndChecksTheCounts)
{
    grid->layoutIfNeeded();
    auto oldFirst = grid->cellForItemAtIndexPath(IndexPath::forItem(0, 0));
    items->asked = 0;
    items->count = 8;
    bool done = false;
    grid->performBatchUpdates([&] {
        grid->insertItemsAtIndexPaths({IndexPath::forItem(0, 0)});
        grid->insertItemsAtIndexPaths({IndexPath::forItem(7, 0)});
    }, [&](bool) { done = true; });
    EXPECT_EQ(grid->numberOfItemsInSection(0), 8);
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->indexPathForCell(*oldFirst), IndexPath::forItem(1, 0));
    EXPECT_EQ(items->asked, 2);  // only the new items
    platform::MainQueue::main().advance(CollectionView::batchAnimationDuration - 0.01);
    EXPECT_FALSE(done);
    platform::MainQueue::main().advance(0.01);
    EXPECT_TRUE(done);

    items->count = 10;  // the data source grew by two, the update names one
    EXPECT_THROW(grid->insertItemsAtIndexPaths({IndexPath::forItem(0, 0)}), std::exception);
}

TEST_F(CollectionFixture, TapSelectsTheItemUnderThePoint)
{
    grid->layoutIfNeeded();
    EXPECT_TRUE(grid->handleTap({120, 130}));
    EXPECT_FALSE(grid->handleTap({2, 2}));
    EXPECT_EQ(items->selected, std::vector<IndexPath>{IndexPath::forItem(4, 0)});
}
