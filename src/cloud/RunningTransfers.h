#pragma once

#include <memory>
#include <vector>

namespace services::http {
class HttpTask;
}

namespace orvanta {

// The requests a cloud file has running for its copies in and out, so that
// cancelTransfers can stop them. It holds them weakly: a request that has
// ended is forgotten.
class RunningTransfers {
public:
    void add(const std::shared_ptr<services::http::HttpTask>& task);
    void cancelAll();

private:
    std::vector<std::weak_ptr<services::http::HttpTask>> tasks_;
};

}  // namespace orvanta
