/*
 * Builds the contact form as a HelpDeskColumn of heading, notice, optional sender line, wrapping
 * description field, a Send and Cancel row and a status line, and lays the column out each time
 * the view lays out its subviews. Controls hold the controller weakly and call send or close. send
 * checks the text, stores the request through HelpDeskRequestStore and on success locks the form,
 * so saved_ both records the kept request and blocks a second send. Status text and typing mark
 * the view for layout so the wrapping status line and field regrow.
 */
#include "services/helpdesk/ui/RequestCreationViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "services/helpdesk/HelpDeskRequestStore.h"
#include "services/helpdesk/ui/HelpDeskLayout.h"

namespace services::helpdesk {

RequestCreationViewController::RequestCreationViewController(bool helpDeskConfigured, AnonymousIdentity identity,
    RequestCreationConfig config)
    : configured_(helpDeskConfigured)
    , identity_(std::move(identity))
    , config_(std::move(config))
{
    setTitle(platform::localized("Contact Us"));
}

void RequestCreationViewController::loadView()
{
    using L = HelpDeskLayout;
    auto root = L::root();
    root->setAccessibilityIdentifier("requestCreation");
    // Weak so the closures stored in the controls do not keep the controller alive.
    auto weak = std::weak_ptr<RequestCreationViewController>(selfAs<RequestCreationViewController>());

    // Starts the column empty, so loading the view again does not keep rows of the old views.
    column_ = HelpDeskColumn();
    // Every frame below uses y = 0; viewWillLayoutSubviews sets the real y of each row.
    double y = 0;
    auto heading = L::label(platform::localized("Contact Us"), { L::Margin, y, L::Width - 2 * L::Margin, 36 }, 28, true);
    root->addSubview(heading);
    column_.addRow({ heading }, 12);

    auto notice = configured_
        ? platform::localized("This program does not reach the help desk yet. Your request is kept on this computer and not sent.")
        : L::notConfiguredText() + " "
            + platform::localized("Requests cannot be sent. Your request is kept on this computer.");
    auto noticeLabel = L::notice(notice, y);
    root->addSubview(noticeLabel);
    column_.addRow({ noticeLabel }, 16);

    if (identity_.email) {
        auto from = L::label(platform::localized("From:") + " " + *identity_.email,
            { L::Margin, y, L::Width - 2 * L::Margin, 24 }, 15);
        from->setAccessibilityIdentifier("fromLabel");
        root->addSubview(from);
        column_.addRow({ from }, 8);
    }

    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ L::Margin, y, L::Width - 2 * L::Margin, 40 });
    field->setPlaceholder(platform::localized("How can we help you?"));
    field->setAccessibilityIdentifier("descriptionField");
    field->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    field->setBackgroundColor(ui::Color::white(0.95));
    field->layer().setBorderWidth(1);
    field->layer().setBorderColor(ui::Color::white(0.8));
    field->layer().setCornerRadius(5);
    // A long request wraps, and the field grows with it, so it is seen whole.
    field->setWrapsText(true);
    // Each edit asks for layout, so the column resizes the field to its new text; the lock and
    // viewIfLoaded checks let a late event do nothing.
    field->addTarget([weak](ui::Control&) {
        auto self = weak.lock();
        if (auto root = self ? self->viewIfLoaded() : nullptr)
            root->setNeedsLayout();
    },
        ui::ControlEvents::EditingChanged);
    root->addSubview(field);
    descriptionField_ = field;
    column_.addRow({ field }, 16);

    auto send = L::button(platform::localized("Send"), { L::Margin, y, 120, 36 }, "sendButton");
    send->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->send();
    },
        ui::ControlEvents::TouchUpInside);
    root->addSubview(send);
    sendButton_ = send;

    auto cancel = L::button(platform::localized("Cancel"), { L::Margin + 140, y, 120, 36 }, "cancelButton");
    cancel->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->close();
    },
        ui::ControlEvents::TouchUpInside);
    root->addSubview(cancel);
    cancelButton_ = cancel;
    // Both buttons share one row, as tall as the taller of the two, 36.
    column_.addRow({ send, cancel }, 16);

    auto status = L::label("", { L::Margin, y, L::Width - 2 * L::Margin, 48 }, 15);
    status->setAccessibilityIdentifier("statusLabel");
    root->addSubview(status);
    statusLabel_ = status;
    // The last row, so no gap follows it.
    column_.addRow({ status }, 0);

    setView(root);
}

void RequestCreationViewController::viewWillLayoutSubviews()
{
    column_.layout(HelpDeskLayout::Margin);
}

void RequestCreationViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    auto field = descriptionField();
    // Focus goes to the field only while nothing is kept and no other control already has focus.
    if (field && !saved_ && !ui::Responder::currentFirstResponder())
        field->becomeFirstResponder();
}

void RequestCreationViewController::send()
{
    auto field = descriptionField();
    auto status = statusLabel();
    // After a successful send saved_ is set, so further sends do nothing.
    if (!field || !status || saved_)
        return;
    // Only an empty text is refused; the prompt goes to the status line and nothing is stored.
    if (field->text().empty()) {
        showStatus(platform::localized("Please describe your problem first."));
        return;
    }
    HelpDeskRequest request;
    request.name = identity_.name;
    request.email = identity_.email;
    request.description = field->text();
    request.comment = config_.commentFor(field->text());
    request.helpDeskConfigured = configured_;
    // On failure nothing changes but the status line, so the user can try Send again.
    if (!HelpDeskRequestStore::save(request)) {
        showStatus(platform::localized("Your request could not be kept on this computer."));
        return;
    }
    // Kept before the controls change, so viewDidAppear and a repeated send see the form as done.
    saved_ = request;
    showStatus(platform::localized("Your request is kept on this computer. It was not sent to the help desk."));
    field->resignFirstResponder();
    field->setEnabled(false);
    if (auto send = sendButton())
        send->setEnabled(false);
    if (auto cancel = cancelButton())
        cancel->setTitle(platform::localized("Done"));
}

bool RequestCreationViewController::accessibilityPerformEscape()
{
    // Only a presented form that is not mid-transition closes; otherwise false leaves Escape
    // unhandled here.
    if (!presentingViewController() || isBeingPresented() || isBeingDismissed())
        return false;
    close();
    return true;
}

void RequestCreationViewController::showStatus(const std::string& text)
{
    if (auto status = statusLabel())
        status->setText(text);
    // The status line takes as many lines as its text needs at this width.
    if (auto root = viewIfLoaded())
        root->setNeedsLayout();
}

void RequestCreationViewController::close()
{
    // The form sits in a navigation stack of its own, which was presented.
    dismissViewController(true);
}

}  // namespace services::helpdesk
