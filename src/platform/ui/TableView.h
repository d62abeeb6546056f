#pragma once

#include "platform/ui/VisibleCells.h"

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusableCellPool.h"
#include "platform/ui/ScrollView.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// Rows stacked top to bottom, section after section. Only the rows inside the
// bounds have cells; a layout pass (layoutIfNeeded, or asking for visible
// cells) asks the data source for rows that came into view and queues the
// cells of rows that left it for reuse. reloadData drops every shown cell into
// the reuse queue and asks again at the next layout pass.
class TableView : public ScrollView {
public:
    std::string className() const override { return "TableView"; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }
    // Also the scroll delegate; held weakly.
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

    void registerCell(const std::string& identifier, ReusableCellPool::Builder builder);
    template <class T>
    void registerCellClass(const std::string& identifier)
    {
        registerCell(identifier, [] { return std::make_shared<T>(); });
    }
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    std::size_t queuedCellCount(const std::string& identifier) const { return pool_.queuedCount(identifier); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);

    void reloadData();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // Null unless the row is visible.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The point is in the table's own coordinates (content coordinates).
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    void layoutSubviews() override;
    bool handleTap(Point point) override;

private:
    void loadGeometryIfNeeded();
    void tile();

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    ReusableCellPool pool_;
    double rowHeight_ = 44;
    bool needsReload_ = true;
    std::vector<std::vector<Rect>> rows_;
    VisibleCells<TableViewCell> visible_;
    std::optional<IndexPath> selected_;
};

}  // namespace ui
