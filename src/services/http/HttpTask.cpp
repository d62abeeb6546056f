#include "services/http/HttpTask.h"

namespace services::http {

void HttpTask::cancel()
{
    if (cancelled_.exchange(true))
        return;
    if (wake_)
        wake_();
}

}  // namespace services::http
