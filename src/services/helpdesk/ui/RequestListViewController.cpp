#include "services/helpdesk/ui/RequestListViewController.h"

#include "platform/base/Date.h"
#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "services/helpdesk/HelpDeskRequestStore.h"
#include "services/helpdesk/ui/HelpDeskLayout.h"

namespace services::helpdesk {

namespace {

constexpr double RowHeight = 64;

}  // namespace

RequestListViewController::RequestListViewController(bool helpDeskConfigured, AnonymousIdentity identity)
    : configured_(helpDeskConfigured)
    , identity_(std::move(identity))
{
    setTitle(platform::localized("My Requests"));
}

void RequestListViewController::reload()
{
    requests_.clear();
    if (identity_.email) {
        for (auto& request : HelpDeskRequestStore::requests()) {
            if (request.email == identity_.email)
                requests_.push_back(std::move(request));
        }
    }
    layoutRows();
}

void RequestListViewController::loadView()
{
    using L = HelpDeskLayout;
    auto root = L::root();
    root->setAccessibilityIdentifier("requestList");

    double y = L::Margin;
    root->addSubview(L::backButton(*this));
    root->addSubview(L::label(platform::localized("My Requests"), { L::Margin + 100, y, 600, 36 }, 28, true));
    y += 48;
    auto notice = platform::localized("Requests are kept on this computer and have not been sent.");
    if (!configured_)
        notice = L::notConfiguredText() + " " + notice;
    root->addSubview(L::notice(notice, y));
    y += 64;

    auto rows = std::make_shared<ui::ScrollView>();
    rows->setFrame({ 0, y, L::Width, L::Height - y });
    rows->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    rows->setAccessibilityIdentifier("requestRows");
    root->addSubview(rows);
    rows_ = rows;
    setView(root);
}

void RequestListViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    reload();
}

void RequestListViewController::layoutRows()
{
    using L = HelpDeskLayout;
    auto rows = std::static_pointer_cast<ui::ScrollView>(rows_.lock());
    if (!rows)
        return;
    for (const auto& row : std::vector(rows->subviews()))
        row->removeFromSuperview();

    double y = 0;
    if (requests_.empty()) {
        auto none = L::label(platform::localized("You have no requests on this computer."),
            { L::Margin, y, L::Width - 2 * L::Margin, 24 });
        none->setAccessibilityIdentifier("noRequests");
        rows->addSubview(none);
        y += 40;
    }
    for (const auto& request : requests_) {
        auto description = L::label(request.description, { L::Margin, y, L::Width - 2 * L::Margin, 24 }, 17, true);
        description->setAccessibilityIdentifier("requestDescription");
        rows->addSubview(description);
        auto date = platform::Date::fromSecondsSince1970(request.createdAt).shortDateString();
        auto detail = L::label(date + " - " + platform::localized("not sent"),
            { L::Margin, y + 26, L::Width - 2 * L::Margin, 20 }, 13);
        rows->addSubview(detail);
        y += RowHeight;
    }
    rows->setContentSize({ L::Width, y });
}

}  // namespace services::helpdesk
