#include "platform/ui/TableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class ActionCell : public TableViewCell {
public:
    std::function<void()> onAction;
    std::shared_ptr<Button> button = std::make_shared<Button>();
    int reuses = 0;
    ActionCell()
    {
        button->setFrame(Rect(0, 0, 40, 40));
        button->addTarget([this](Control&) {
            if (onAction)
                onAction();
        }, ControlEvents::TouchUpInside);
    }
    void prepareForReuse() override
    {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int count = 20;
    std::vector<int> actions;
    std::vector<int> selections;
    int scrolls = 0;
    int numberOfRowsInSection(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        auto cell = std::static_pointer_cast<ActionCell>(table.dequeueReusableCellWithIdentifier("Row"));
        if (cell->button->superview() != cell->contentView())
            cell->contentView()->addSubview(cell->button);
        int row = path.row();
        cell->onAction = [this, row] { actions.push_back(row); };
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& path) override
    {
        return path.row() == 0 ? std::optional<double>(100) : std::nullopt;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override { selections.push_back(path.row()); }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
};

struct TableFixture : testing::Test {
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    TableFixture()
    {
        table->setFrame(Rect(0, 0, 320, 300));
        table->setRowHeight(50);
        table->registerCellClass<ActionCell>("Row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
    }
};

}  // namespace

TEST_F(TableFixture, OnlyVisibleRowsHaveCellsAndReusedCellsKeepTheLatestCallbacks)
{
    // Row 0 is 100 high, the others 50: rows 0..4 fill 300 points.
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 5u);
    EXPECT_EQ(table->contentSize().height, 100 + 19 * 50);
    auto first = std::static_pointer_cast<ActionCell>(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
    ASSERT_TRUE(first);

    table->setContentOffset({0, 250});  // rows 4..9 now
    auto paths = table->indexPathsForVisibleRows();
    EXPECT_EQ(paths.front(), IndexPath::forRow(4, 0));
    EXPECT_EQ(paths.back(), IndexPath::forRow(9, 0));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)), nullptr);
    EXPECT_EQ(rows->scrolls, 1);

    // The cell that showed row 1 now shows a later row; tapping it reports only that row.
    auto path = table->indexPathForCell(*first);
    ASSERT_TRUE(path);
    EXPECT_GT(path->row(), 4);
    EXPECT_EQ(first->reuses, 1);
    window->layoutIfNeeded();
    auto center = first->button->convertPointToView({20, 20}, nullptr);
    EXPECT_TRUE(window->tapAt(center));
    EXPECT_EQ(rows->actions, std::vector<int>{path->row()});
    EXPECT_TRUE(rows->selections.empty());  // the button took the tap
}

TEST_F(TableFixture, PointsScrollingSelectionAndReload)
{
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 99}), IndexPath::forRow(0, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 100}), IndexPath::forRow(1, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 5000}), std::nullopt);

    table->scrollToRowAtIndexPath(IndexPath::forRow(3, 0), TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 200);
    table->scrollToRowAtIndexPath(IndexPath::forRow(19, 0), TableViewScrollPosition::Top, true);
    EXPECT_EQ(table->contentOffset().y, 1050 - 300);  // kept within the content

    window->layoutIfNeeded();
    auto cell = table->visibleCells().back();
    auto path = *table->indexPathForCell(*std::static_pointer_cast<TableViewCell>(cell));
    EXPECT_TRUE(window->tapAt(cell->convertPointToView({200, 25}, nullptr)));
    EXPECT_EQ(rows->selections, std::vector<int>{path.row()});
    EXPECT_EQ(table->indexPathForSelectedRow(), path);
    table->deselectRowAtIndexPath(path, true);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

    rows->count = 2;
    table->reloadData();
    table->setContentOffset({0, 0});
    EXPECT_EQ(table->visibleCells().size(), 2u);
    EXPECT_GT(table->queuedCellCount("Row"), 0u);
}

TEST_F(TableFixture, RefreshControlSendsValueChangedOnlyForAPull)
{
    auto refresh = std::make_shared<RefreshControl>();
    int pulls = 0;
    refresh->addTarget([&](Control&) { ++pulls; }, ControlEvents::ValueChanged);
    table->setRefreshControl(refresh);
    refresh->beginRefreshing();
    EXPECT_EQ(pulls, 0);
    refresh->endRefreshing();
    refresh->pullToRefresh();
    refresh->pullToRefresh();  // already refreshing
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(refresh->isRefreshing());
}
