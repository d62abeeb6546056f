#pragma once

#include "services/helpdesk/HelpCenterDelegate.h"

namespace orvanta {

// Keeps the help centre's screens free of buttons to requests: the user reaches
// requests through the support screen instead.
class OrvantaZenDeskHelpCenterDelegate final : public services::helpdesk::HelpCenterDelegate {
public:
    services::helpdesk::ConversationsButton navBarConversationsUIType() const override;
    std::shared_ptr<platform::Image> conversationsBarButtonImage() const override;
    services::helpdesk::ContactButtonPlacement active() const override;
};

}  // namespace orvanta
