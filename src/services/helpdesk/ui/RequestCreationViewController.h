#pragma once

#include "platform/ui/ViewController.h"
#include "services/helpdesk/AnonymousIdentity.h"
#include "services/helpdesk/HelpDeskRequest.h"
#include "services/helpdesk/RequestCreationConfig.h"
#include "services/helpdesk/ui/HelpDeskColumn.h"

#include <memory>
#include <optional>

namespace ui {
class Button;
class Label;
class TextField;
}

namespace services::helpdesk {

// The new-request form. "Send" keeps the request on this computer
// (HelpDeskRequestStore) with the application's added information, then says
// plainly that it was not sent; "Cancel" (or "Done" afterwards) closes the form.
class RequestCreationViewController : public ui::ViewController {
public:
    RequestCreationViewController(bool helpDeskConfigured, AnonymousIdentity identity, RequestCreationConfig config);

    std::string className() const override { return "RequestCreationViewController"; }

    const RequestCreationConfig& config() const { return config_; }
    const AnonymousIdentity& identity() const { return identity_; }
    // The request kept by the last successful send.
    const std::optional<HelpDeskRequest>& savedRequest() const { return saved_; }

    std::shared_ptr<ui::TextField> descriptionField() const { return descriptionField_.lock(); }
    std::shared_ptr<ui::Label> statusLabel() const { return statusLabel_.lock(); }
    std::shared_ptr<ui::Button> sendButton() const { return sendButton_.lock(); }
    std::shared_ptr<ui::Button> cancelButton() const { return cancelButton_.lock(); }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    // Typing goes to the description at once.
    void viewDidAppear(bool animated) override;
    void send();
    void close();
    // Escape is Cancel (or Done once the request is kept).
    bool accessibilityPerformEscape() override;

private:
    void showStatus(const std::string& text);

    bool configured_;
    AnonymousIdentity identity_;
    RequestCreationConfig config_;
    std::optional<HelpDeskRequest> saved_;
    std::weak_ptr<ui::TextField> descriptionField_;
    std::weak_ptr<ui::Label> statusLabel_;
    std::weak_ptr<ui::Button> sendButton_;
    std::weak_ptr<ui::Button> cancelButton_;
    HelpDeskColumn column_;
};

}  // namespace services::helpdesk
