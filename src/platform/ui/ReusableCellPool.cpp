#include "platform/ui/ReusableCellPool.h"

#include "platform/ui/ReusableCell.h"

namespace ui {

void ReusableCellPool::registerBuilder(const std::string& identifier, Builder builder)
{
    builders_[identifier] = std::move(builder);
}

std::shared_ptr<ReusableCell> ReusableCellPool::dequeue(const std::string& identifier)
{
    auto& queue = queues_[identifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->setHidden(false);
        cell->prepareForReuse();
        return cell;
    }
    auto it = builders_.find(identifier);
    if (it == builders_.end() || !it->second)
        return nullptr;
    auto cell = it->second();
    if (cell) {
        cell->reuseIdentifier_ = identifier;
        cell->ensureContentView();
    }
    return cell;
}

void ReusableCellPool::enqueue(const std::shared_ptr<ReusableCell>& cell)
{
    cell->removeFromSuperview();
    queues_[cell->reuseIdentifier()].push_back(cell);
}

std::size_t ReusableCellPool::queuedCount(const std::string& identifier) const
{
    auto it = queues_.find(identifier);
    return it == queues_.end() ? 0 : it->second.size();
}

}  // namespace ui
