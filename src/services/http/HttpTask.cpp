#include "services/http/HttpTask.h"

namespace services::http {

void HttpTask::cancel()
{
    if (cancelled_.exchange(true))
        return;
    if (wake_)
        wake_();
    if (auto current = current_)
        current->cancel();
}

void HttpTask::follow(std::shared_ptr<HttpTask> current)
{
    current_ = std::move(current);
    if (current_ && isCancelled())
        current_->cancel();
}

}  // namespace services::http
