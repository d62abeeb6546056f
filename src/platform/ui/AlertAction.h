/*
 * Declares one answer of an alert: a title, a style, an optional handler that is called with the
 * action itself, and an enabled flag that starts on.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction& action)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    // AlertController compares actions by pointer, so the same shared instance must go to
    // addAction and to chooseAction.
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler = {})
    {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

}  // namespace ui
