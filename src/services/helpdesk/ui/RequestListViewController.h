#pragma once

#include "platform/ui/ViewController.h"
#include "services/helpdesk/AnonymousIdentity.h"
#include "services/helpdesk/HelpDeskRequest.h"
#include "services/helpdesk/ui/HelpDeskColumn.h"

#include <vector>

namespace services::helpdesk {

// The user's requests: those kept on this computer under the identity's
// e-mail address, newest first. Read again each time the list appears, so a
// request made meanwhile shows.
class RequestListViewController : public ui::ViewController {
public:
    RequestListViewController(bool helpDeskConfigured, AnonymousIdentity identity);

    std::string className() const override { return "RequestListViewController"; }

    const std::vector<HelpDeskRequest>& requests() const { return requests_; }
    void reload();

    void loadView() override;
    // Escape is Back.
    bool accessibilityPerformEscape() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void layoutRows();

    bool configured_;
    AnonymousIdentity identity_;
    std::vector<HelpDeskRequest> requests_;
    std::weak_ptr<ui::View> rows_;
    HelpDeskColumn column_;
    double laidOutWidth_ = 0;
};

}  // namespace services::helpdesk
