/*
 * Shows the requests kept on this computer for the identity's e-mail address in a scroll view
 * below a column of Back button, heading and notice. viewWillAppear reloads from
 * HelpDeskRequestStore, and reload filters and rebuilds the rows. viewWillLayoutSubviews relays
 * the column and moves the scroll view below it. It rebuilds the rows only when the list's width
 * has changed, since each rebuild throws away and recreates every row label.
 */
#include "services/helpdesk/ui/RequestListViewController.h"

#include "platform/base/Date.h"
#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "services/helpdesk/HelpDeskRequestStore.h"
#include "services/helpdesk/ui/HelpDeskLayout.h"

#include <algorithm>

namespace services::helpdesk {

RequestListViewController::RequestListViewController(bool helpDeskConfigured, AnonymousIdentity identity)
    : configured_(helpDeskConfigured)
    , identity_(std::move(identity))
{
    setTitle(platform::localized("My Requests"));
}

void RequestListViewController::reload()
{
    requests_.clear();
    // Without an e-mail address no request matches, and the list shows that there are none.
    if (identity_.email) {
        for (auto& request : HelpDeskRequestStore::requests()) {
            // The optional addresses are compared whole, so only an exact, case-sensitive match is
            // listed.
            if (request.email == identity_.email)
                requests_.push_back(std::move(request));
        }
    }
    layoutRows();
}

bool RequestListViewController::accessibilityPerformEscape()
{
    return HelpDeskLayout::goBack(*this);
}

void RequestListViewController::loadView()
{
    using L = HelpDeskLayout;
    auto root = L::root();
    root->setAccessibilityIdentifier("requestList");

    column_ = HelpDeskColumn();
    auto back = L::backButton(*this);
    root->addSubview(back);
    column_.addRow({ back }, 8);
    auto heading = L::label(platform::localized("My Requests"), { L::Margin, 0, L::Width - 2 * L::Margin, 36 }, 28, true);
    root->addSubview(heading);
    column_.addRow({ heading }, 12);
    auto notice = platform::localized("Requests are kept on this computer and have not been sent.");
    if (!configured_)
        notice = L::notConfiguredText() + " " + notice;
    auto noticeLabel = L::notice(notice, 0);
    root->addSubview(noticeLabel);
    column_.addRow({ noticeLabel }, 16);

    // One layout here gives the first top for the scroll view; viewWillLayoutSubviews recomputes
    // it when the notice wraps differently.
    double y = column_.layout(L::Margin);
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

void RequestListViewController::viewWillLayoutSubviews()
{
    // The notice may wrap onto more lines in a narrow window; the rows start
    // below it.
    auto rows = rows_.lock();
    auto root = viewIfLoaded();
    if (!rows || !root)
        return;
    double top = column_.layout(HelpDeskLayout::Margin);
    // The height is kept at zero or more when the column is taller than the window.
    rows->setFrame({ 0, top, root->bounds().size.width, std::max(0.0, root->bounds().size.height - top) });
    // Row heights depend only on width; a height-only change just moves the scroll view.
    if (rows->bounds().size.width != laidOutWidth_)
        layoutRows();
}

void RequestListViewController::layoutRows()
{
    using L = HelpDeskLayout;
    auto rows = std::static_pointer_cast<ui::ScrollView>(rows_.lock());
    if (!rows)
        return;
    // Removes through a copy of the subviews, since each removal changes the view's own list.
    for (const auto& row : std::vector(rows->subviews()))
        row->removeFromSuperview();

    // Rows wrap to the list's width, which follows the window.
    double width = rows->bounds().size.width;
    double textWidth = std::max(0.0, width - 2 * L::Margin);
    // Recorded so viewWillLayoutSubviews can tell when the width changes.
    laidOutWidth_ = width;
    double y = 0;
    auto addText = [&](std::shared_ptr<ui::Label> label, double gapAfter) {
        auto frame = label->frame();
        frame.origin.y = y;
        // Height comes from the text wrapped at textWidth, not the 24 or 20 given in the frame.
        frame.size.height = HelpDeskColumn::wrappedHeight(*label, textWidth);
        label->setFrame(frame);
        rows->addSubview(label);
        y += frame.size.height + gapAfter;
    };
    if (requests_.empty()) {
        auto none = L::label(platform::localized("You have no requests on this computer."),
            { L::Margin, 0, textWidth, 24 });
        none->setAccessibilityIdentifier("noRequests");
        addText(none, 16);
    }
    for (const auto& request : requests_) {
        auto description = L::label(request.description, { L::Margin, 0, textWidth, 24 }, 17, true);
        description->setAccessibilityIdentifier("requestDescription");
        addText(description, 2);
        auto date = platform::Date::fromSecondsSince1970(request.createdAt).shortDateString();
        auto detail = L::label(date + " - " + platform::localized("not sent"), { L::Margin, 0, textWidth, 20 }, 13);
        addText(detail, 16);
    }
    // Example: one request with a 24-high description and a 20-high detail line gives 24 + 2 + 20
    // + 16 = 62.
    rows->setContentSize({ width, y });
}

}  // namespace services::helpdesk
