#include "platform/ui/TableView.h"

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <algorithm>

namespace ui {

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate)
{
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
    reloadData();
}

void TableView::registerCell(const std::string& identifier, ReusableCellPool::Builder builder)
{
    pool_.registerBuilder(identifier, std::move(builder));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    return std::dynamic_pointer_cast<TableViewCell>(pool_.dequeue(identifier));
}

void TableView::setRowHeight(double height)
{
    rowHeight_ = height;
    reloadData();
}

void TableView::reloadData()
{
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::loadGeometryIfNeeded()
{
    if (!needsReload_)
        return;
    needsReload_ = false;
    for (auto& [path, cell] : visible_.map())
        pool_.enqueue(cell);
    visible_.map().clear();
    rows_.clear();
    auto source = dataSource();
    auto delegate = tableDelegate();
    double y = 0;
    int sections = source ? source->numberOfSectionsInTableView(*this) : 0;
    for (int s = 0; s < sections; ++s) {
        std::vector<Rect> rows;
        int count = source->numberOfRowsInSection(*this, s);
        for (int r = 0; r < count; ++r) {
            double h = rowHeight_;
            if (delegate) {
                if (auto custom = delegate->heightForRowAtIndexPath(*this, IndexPath::forRow(r, s)))
                    h = *custom;
            }
            rows.emplace_back(0, y, bounds().width(), h);
            y += h;
        }
        rows_.push_back(std::move(rows));
    }
    if (selected_ && (selected_->section >= int(rows_.size()) || selected_->row() >= int(rows_[selected_->section].size())))
        selected_.reset();
    setContentSize({bounds().width(), y});
}

int TableView::numberOfSections()
{
    loadGeometryIfNeeded();
    return static_cast<int>(rows_.size());
}

int TableView::numberOfRowsInSection(int section)
{
    loadGeometryIfNeeded();
    if (section < 0 || section >= int(rows_.size()))
        return 0;
    return static_cast<int>(rows_[section].size());
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    loadGeometryIfNeeded();
    tile();
}

void TableView::tile()
{
    Rect visibleRect = bounds();
    for (auto it = visible_.map().begin(); it != visible_.map().end();) {
        const auto& path = it->first;
        bool stillThere = path.section < int(rows_.size()) && path.row() < int(rows_[path.section].size())
            && rows_[path.section][path.row()].intersects(visibleRect);
        if (stillThere) {
            ++it;
            continue;
        }
        pool_.enqueue(it->second);
        it = visible_.map().erase(it);
    }
    auto source = dataSource();
    if (!source)
        return;
    auto delegate = tableDelegate();
    for (int s = 0; s < int(rows_.size()); ++s) {
        for (int r = 0; r < int(rows_[s].size()); ++r) {
            Rect frame = rows_[s][r];
            frame.size.width = bounds().width();
            if (!frame.intersects(visibleRect))
                continue;
            IndexPath path = IndexPath::forRow(r, s);
            if (auto found = visible_.map().find(path); found != visible_.map().end()) {
                found->second->setFrame(frame);
                continue;
            }
            auto cell = source->cellForRowAtIndexPath(*this, path);
            if (!cell)
                continue;
            cell->setFrame(frame);
            cell->setSelected(selected_ == path);
            addSubview(cell);
            visible_.map()[path] = cell;
            if (delegate)
                delegate->willDisplayCell(*this, *cell, path);
        }
    }
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    layoutIfNeeded();
    return visible_.cells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    return visible_.paths();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    layoutIfNeeded();
    return visible_.cellAt(indexPath);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    return visible_.pathOf(cell);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point)
{
    loadGeometryIfNeeded();
    for (int s = 0; s < int(rows_.size()); ++s) {
        for (int r = 0; r < int(rows_[s].size()); ++r) {
            Rect row = rows_[s][r];
            if (point.y >= row.minY() && point.y < row.maxY() && point.x >= 0 && point.x < bounds().width())
                return IndexPath::forRow(r, s);
        }
    }
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    loadGeometryIfNeeded();
    if (indexPath.section < 0 || indexPath.section >= int(rows_.size()) || indexPath.row() < 0
        || indexPath.row() >= int(rows_[indexPath.section].size()))
        return {};
    Rect r = rows_[indexPath.section][indexPath.row()];
    r.size.width = bounds().width();
    return r;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    Rect row = rectForRowAtIndexPath(indexPath);
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::Top: y = row.minY() - contentInset().top; break;
    case TableViewScrollPosition::Middle: y = row.midY() - bounds().height() / 2; break;
    case TableViewScrollPosition::Bottom: y = row.maxY() - bounds().height() + contentInset().bottom; break;
    case TableViewScrollPosition::None:
        if (row.minY() < y)
            y = row.minY();
        else if (row.maxY() > y + bounds().height())
            y = row.maxY() - bounds().height();
        break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated)
{
    if (selected_) {
        if (auto it = visible_.map().find(*selected_); it != visible_.map().end())
            it->second->setSelected(false, animated);
    }
    selected_ = indexPath;
    if (selected_) {
        if (auto it = visible_.map().find(*selected_); it != visible_.map().end())
            it->second->setSelected(true, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (selected_ == indexPath)
        selectRowAtIndexPath(std::nullopt, animated);
}

bool TableView::handleTap(Point point)
{
    auto path = indexPathForRowAtPoint(point);
    if (!path)
        return false;
    auto keepAlive = shared_from_this();
    selectRowAtIndexPath(path, false);
    if (auto d = tableDelegate())
        d->didSelectRowAtIndexPath(*this, *path);
    return true;
}

}  // namespace ui
