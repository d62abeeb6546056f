#include "cloud/RunningTransfers.h"

#include "services/http/HttpTask.h"

#include <algorithm>

namespace orvanta {

void RunningTransfers::add(const std::shared_ptr<services::http::HttpTask>& task)
{
    std::erase_if(tasks_, [](const auto& weak) { return weak.expired(); });
    if (task)
        tasks_.push_back(task);
}

void RunningTransfers::cancelAll()
{
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (const auto& weak : tasks) {
        if (auto task = weak.lock())
            task->cancel();
    }
}

}  // namespace orvanta
