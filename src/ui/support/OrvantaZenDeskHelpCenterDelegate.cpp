#include "ui/support/OrvantaZenDeskHelpCenterDelegate.h"

namespace orvanta {

services::helpdesk::ConversationsButton OrvantaZenDeskHelpCenterDelegate::navBarConversationsUIType() const
{
    return services::helpdesk::ConversationsButton::None;
}

std::shared_ptr<platform::Image> OrvantaZenDeskHelpCenterDelegate::conversationsBarButtonImage() const
{
    return nullptr;
}

services::helpdesk::ContactButtonPlacement OrvantaZenDeskHelpCenterDelegate::active() const
{
    return services::helpdesk::ContactButtonPlacement::Nowhere;
}

}  // namespace orvanta
