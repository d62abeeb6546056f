#pragma once

#include "platform/ui/Control.h"

namespace ui {

// Pull to refresh. beginRefreshing in code sends nothing; a pull by the user
// (pullToRefresh, from the front-end or a test) starts refreshing and sends
// ValueChanged.
class RefreshControl : public Control {
public:
    std::string className() const override { return "RefreshControl"; }

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    void pullToRefresh()
    {
        if (refreshing_ || !isEnabled())
            return;
        refreshing_ = true;
        sendActionsForControlEvents(ControlEvents::ValueChanged);
    }

private:
    bool refreshing_ = false;
};

}  // namespace ui
