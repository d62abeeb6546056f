#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ReusableCell;

// Registered cell builders and the queue of cells waiting for reuse, by
// identifier.
class ReusableCellPool {
public:
    using Builder = std::function<std::shared_ptr<ReusableCell>()>;

    void registerBuilder(const std::string& identifier, Builder builder);
    bool isRegistered(const std::string& identifier) const { return builders_.count(identifier) > 0; }
    // A queued cell (after prepareForReuse) or a new one; null for an identifier
    // that is neither queued nor registered.
    std::shared_ptr<ReusableCell> dequeue(const std::string& identifier);
    void enqueue(const std::shared_ptr<ReusableCell>& cell);
    std::size_t queuedCount(const std::string& identifier) const;

private:
    std::map<std::string, Builder> builders_;
    std::map<std::string, std::vector<std::shared_ptr<ReusableCell>>> queues_;
};

}  // namespace ui
