#pragma once

#include "platform/base/Url.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

using ActivityItem = std::variant<std::string, platform::Url>;

// The share sheet. Whoever stands for the user (a test, the front-end) ends it
// with finish(): the sheet is dismissed, then the completion handler runs with
// the chosen activity (nothing when cancelled).
class ActivityViewController : public ViewController {
public:
    using CompletionWithItems = std::function<void(const std::optional<std::string>& activityType, bool completed,
        const std::vector<ActivityItem>& returnedItems)>;

    explicit ActivityViewController(std::vector<ActivityItem> items);
    std::string className() const override { return "ActivityViewController"; }

    const std::vector<ActivityItem>& activityItems() const { return items_; }
    const CompletionWithItems& completionWithItemsHandler() const { return completion_; }
    void setCompletionWithItemsHandler(CompletionWithItems handler) { completion_ = std::move(handler); }

    // The activities the front-end offers (such as "copy", "mail", "save").
    static std::vector<std::string> availableActivityTypes();
    bool finish(const std::optional<std::string>& activityType, bool completed);

private:
    std::vector<ActivityItem> items_;
    CompletionWithItems completion_;
    bool finishing_ = false;
};

}  // namespace ui
