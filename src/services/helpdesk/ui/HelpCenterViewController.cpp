#include "services/helpdesk/ui/HelpCenterViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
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

bool HelpCenterViewController::accessibilityPerformEscape()
{
    return HelpDeskLayout::goBack(*this);
}

void HelpCenterViewController::loadView()
{
    using L = HelpDeskLayout;
    auto root = L::root();
    root->setAccessibilityIdentifier("helpCenter");
    // Back and My Requests stay at the top while the articles scroll under them.
    const double barHeight = L::Margin + 36 + 8;
    auto page = std::make_shared<ui::ScrollView>();
    page->setFrame({ 0, barHeight, L::Width, L::Height - barHeight });
    page->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    page->setAccessibilityIdentifier("helpCenterPage");
    root->addSubview(page);
    page_ = page;
    column_ = HelpDeskColumn();
    const double fullWidth = L::Width - 2 * L::Margin;

    auto back = L::backButton(*this);
    root->addSubview(back);
    auto weak = std::weak_ptr<HelpCenterViewController>(selfAs<HelpCenterViewController>());
    if (showsConversationsButton()) {
        auto requests = L::button(platform::localized("My Requests"), { L::Width - L::Margin - 160, 0, 160, 36 },
            "conversationsButton");
        if (delegate_ && delegate_->navBarConversationsUIType() == ConversationsButton::Image) {
            requests->setTitle(std::nullopt);
            requests->setImage(delegate_->conversationsBarButtonImage());
        }
        requests->setFrame({ L::Width - L::Margin - 160, L::Margin, 160, 36 });
        requests->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
        requests->addTarget([weak](ui::Control&) {
            auto self = weak.lock();
            if (self && self->showRequests_)
                self->showRequests_(*self);
        },
            ui::ControlEvents::TouchUpInside);
        root->addSubview(requests);
    }

    // The heading has a row of its own, so a narrow window never squeezes it
    // between the buttons.
    auto heading = L::label(platform::localized("Help Center"), { L::Margin, 0, fullWidth, 36 }, 28, true);
    page->addSubview(heading);
    column_.addRow({ heading }, 12);

    auto notice = configured_ ? platform::localized("These articles are stored on this computer.")
                              : L::notConfiguredText() + " "
            + platform::localized("These articles are stored on this computer.");
    auto noticeLabel = L::notice(notice, 0);
    page->addSubview(noticeLabel);
    column_.addRow({ noticeLabel }, 16);

    if (articles_.empty()) {
        auto none = L::label(platform::localized("No articles are installed."), { L::Margin, 0, fullWidth, 24 });
        none->setAccessibilityIdentifier("noArticles");
        page->addSubview(none);
        column_.addRow({ none }, 16);
    }
    for (const auto& article : articles_) {
        auto title = L::label(article.title, { L::Margin, 0, fullWidth, 24 }, 19, true);
        title->setAccessibilityIdentifier("articleTitle");
        page->addSubview(title);
        column_.addRow({ title }, 4);
        auto body = L::label(article.body, { L::Margin, 0, fullWidth, 44 }, 15);
        body->setAccessibilityIdentifier("articleBody");
        page->addSubview(body);
        column_.addRow({ body }, 12);
    }

    if (showsContactButton()) {
        auto contact = L::button(platform::localized("Contact Us"), { L::Margin, 0, 200, 36 }, "contactButton");
        contact->addTarget([weak](ui::Control&) {
            auto self = weak.lock();
            if (self && self->contact_)
                self->contact_(*self);
        },
            ui::ControlEvents::TouchUpInside);
        page->addSubview(contact);
        column_.addRow({ contact }, 0);
    }
    setView(root);
}

void HelpCenterViewController::viewWillLayoutSubviews()
{
    auto page = std::static_pointer_cast<ui::ScrollView>(page_.lock());
    if (!page)
        return;
    double bottom = column_.layout(0);
    page->setContentSize({ page->bounds().size.width, bottom + HelpDeskLayout::Margin });
}

}  // namespace services::helpdesk
