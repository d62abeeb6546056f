#pragma once

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TextField;

enum class AlertControllerStyle { ActionSheet, Alert };

// An alert or action sheet. It presents over its presenter without covering
// it (the presenter gets no appearance callbacks). Choosing an action
// dismisses the alert, animated, and runs the action's handler once the
// dismissal has ended. Its view holds a label for the title and the message,
// the text fields, and one button per action (accessibility label = title),
// in the order the actions were added.
class AlertController : public ViewController {
public:
    using TextFieldConfiguration = std::function<void(TextField& textField)>;

    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(std::optional<std::string> title, std::optional<std::string> message,
        AlertControllerStyle style);

    std::string className() const override { return "AlertController"; }

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    AlertControllerStyle preferredStyle() const { return style_; }

    // A second cancel action throws platform::Exception.
    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
    void setPreferredAction(const std::shared_ptr<AlertAction>& action) { preferred_ = action; }
    // The action drawn as the default and taken by the Return key: the
    // preferred action, else the only action, else the cancel action (so that
    // a question without a preferred answer is never answered by accident).
    // Null when there is none of these.
    std::shared_ptr<AlertAction> defaultAction() const;
    // The action the Escape key takes: the cancel action, else the only one.
    std::shared_ptr<AlertAction> escapeAction() const;

    // Alerts only; an action sheet throws platform::Exception.
    void addTextFieldWithConfigurationHandler(const TextFieldConfiguration& configuration);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    std::shared_ptr<AlertAction> actionWithTitle(const std::string& title) const;
    // What a tap on the action's button does. False when the action is not
    // one of this alert's, is disabled, or the alert is not presented.
    bool chooseAction(const std::shared_ptr<AlertAction>& action);

    void loadView() override;
    void viewDidAppear(bool animated) override;

protected:
    // An action sheet in a regular width must be anchored as a popover.
    void validatePresentation(const ViewController& presenter) const override;

private:
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    bool choosing_ = false;
};

}  // namespace ui
