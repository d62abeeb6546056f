#include "services/helpdesk/ui/HelpCenterViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "services/helpdesk/HelpCenterDelegate.h"
#include "services/helpdesk/ui/HelpDeskLayout.h"

namespace services::helpdesk {

HelpCenterViewController::HelpCenterViewController(bool helpDeskConfigured,
    std::shared_ptr<HelpCenterDelegate> delegate, std::vector<HelpCenterArticle> articles)
    : configured_(helpDeskConfigured)
    , delegate_(std::move(delegate))
    , articles_(std::move(articles))
{
    setTitle(platform::localized("Help Center"));
}

bool HelpCenterViewController::showsConversationsButton() const
{
    return !delegate_ || delegate_->navBarConversationsUIType() != ConversationsButton::None;
}

bool HelpCenterViewController::showsContactButton() const
{
    // The overview is the article list, where both active placements show it.
    return !delegate_ || delegate_->active() != ContactButtonPlacement::Nowhere;
}

void HelpCenterViewController::loadView()
{
    using L = HelpDeskLayout;
    auto root = L::root();
    root->setAccessibilityIdentifier("helpCenter");

    double y = L::Margin;
    root->addSubview(L::backButton(*this));
    auto heading = L::label(platform::localized("Help Center"), { L::Margin + 100, y, 600, 36 }, 28, true);
    root->addSubview(heading);

    auto weak = std::weak_ptr<HelpCenterViewController>(selfAs<HelpCenterViewController>());
    if (showsConversationsButton()) {
        auto requests = L::button(platform::localized("My Requests"), { L::Width - L::Margin - 160, y, 160, 36 },
            "conversationsButton");
        if (delegate_ && delegate_->navBarConversationsUIType() == ConversationsButton::Image) {
            requests->setTitle(std::nullopt);
            requests->setImage(delegate_->conversationsBarButtonImage());
        }
        requests->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
        requests->addTarget([weak](ui::Control&) {
            auto self = weak.lock();
            if (self && self->showRequests_)
                self->showRequests_(*self);
        },
            ui::ControlEvents::TouchUpInside);
        root->addSubview(requests);
    }
    y += 48;

    auto notice = configured_ ? platform::localized("These articles are stored on this computer.")
                              : L::notConfiguredText() + " "
            + platform::localized("These articles are stored on this computer.");
    root->addSubview(L::notice(notice, y));
    y += 64;

    if (articles_.empty()) {
        auto none = L::label(platform::localized("No articles are installed."), { L::Margin, y, 600, 24 });
        none->setAccessibilityIdentifier("noArticles");
        root->addSubview(none);
        y += 40;
    }
    for (const auto& article : articles_) {
        auto title = L::label(article.title, { L::Margin, y, L::Width - 2 * L::Margin, 24 }, 19, true);
        title->setAccessibilityIdentifier("articleTitle");
        root->addSubview(title);
        y += 28;
        auto body = L::label(article.body, { L::Margin, y, L::Width - 2 * L::Margin, 44 }, 15);
        root->addSubview(body);
        y += 56;
    }

    if (showsContactButton()) {
        auto contact = L::button(platform::localized("Contact Us"), { L::Margin, y, 200, 36 }, "contactButton");
        contact->addTarget([weak](ui::Control&) {
            auto self = weak.lock();
            if (self && self->contact_)
                self->contact_(*self);
        },
            ui::ControlEvents::TouchUpInside);
        root->addSubview(contact);
    }
    setView(root);
}

}  // namespace services::helpdesk
