/*
 * Implements the open-in and options menus on top of two process-wide slots: the handoff that
 * lists and receives applications, and the controller whose menu is shown. present fills the menu
 * from the handoff and claims the shown slot, dismissing any other controller's menu first.
 * Dismissing clears the slot and tells the delegate which menu closed. Choosing an offered
 * application notifies the delegate before and after the dismissal and the send.
 */
#include "platform/ui/DocumentInteractionController.h"

#include "platform/ui/DocumentInteractionControllerDelegate.h"
#include "platform/ui/RecordingDocumentHandoff.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

namespace {

std::shared_ptr<DocumentHandoff>& handoffSlot()
{
    // Created on first use, this slot starts with the recording handoff.
    static std::shared_ptr<DocumentHandoff> slot = std::make_shared<RecordingDocumentHandoff>();
    return slot;
}

std::shared_ptr<DocumentInteractionController>& shownSlot()
{
    static std::shared_ptr<DocumentInteractionController> slot;
    return slot;
}

}  // namespace

DocumentInteractionController::DocumentInteractionController(platform::Url url) : url_(std::move(url)) {}

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const platform::Url& url)
{
    return std::make_shared<DocumentInteractionController>(url);
}

std::string DocumentInteractionController::name() const
{
    return name_.empty() ? url_.lastPathComponent() : name_;
}

bool DocumentInteractionController::presentOpenInMenuFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool)
{
    return present(Menu::OpenIn, rect, view);
}

bool DocumentInteractionController::presentOptionsMenuFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool)
{
    return present(Menu::Options, rect, view);
}

bool DocumentInteractionController::present(Menu menu, const Rect& rect, const std::shared_ptr<View>& view)
{
    auto apps = handoff()->applicationsForUrl(url_);
    // The options menu also offers the system's own actions, so it always shows.
    if (apps.empty() && menu == Menu::OpenIn)
        return false;
    // Only one menu is up at a time: another controller's menu is dismissed, firing its delegate,
    // before this one takes the slot. Presenting the same controller again just replaces its menu
    // state.
    if (auto shown = shownSlot(); shown && shown.get() != this)
        shown->dismissMenuAnimated(false);
    menu_ = menu;
    applications_ = std::move(apps);
    anchorView_ = view;
    anchorRect_ = rect;
    // The slot's strong reference keeps the controller alive while its menu is up, even if the
    // caller lets go of it.
    shownSlot() = shared_from_this();
    return true;
}

void DocumentInteractionController::notifyDismissed(Menu menu)
{
    // An expired delegate is skipped without a callback.
    auto d = delegate();
    if (!d)
        return;
    if (menu == Menu::OpenIn)
        d->didDismissOpenInMenu(*this);
    else if (menu == Menu::Options)
        d->didDismissOptionsMenu(*this);
}

void DocumentInteractionController::dismissMenuAnimated(bool)
{
    // Dismissing when no menu is shown does nothing and fires no callback.
    if (menu_ == Menu::None)
        return;
    // The shown slot may hold the last strong reference, so this one keeps the object alive
    // through the delegate callback.
    auto keepAlive = shared_from_this();
    Menu was = menu_;
    menu_ = Menu::None;
    // Clears the slot only if it still points at this controller.
    if (shownSlot().get() == this)
        shownSlot().reset();
    notifyDismissed(was);
}

bool DocumentInteractionController::chooseApplication(const std::string& application)
{
    // Only applications offered by the current menu are accepted.
    if (menu_ == Menu::None || std::find(applications_.begin(), applications_.end(), application) == applications_.end())
        return false;
    auto keepAlive = shared_from_this();
    if (auto d = delegate())
        d->willBeginSendingToApplication(*this, application);
    // Dismissing between the two delegate calls gives the order will-begin, did-dismiss, send,
    // did-end.
    dismissMenuAnimated(true);
    handoff()->send(url_, application);
    if (auto d = delegate())
        d->didEndSendingToApplication(*this, application);
    return true;
}

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::shownMenu()
{
    return shownSlot();
}

void DocumentInteractionController::setHandoff(std::shared_ptr<DocumentHandoff> handoff)
{
    // A null argument installs a fresh recording handoff, so handoff() never returns null.
    handoffSlot() = handoff ? std::move(handoff) : std::make_shared<RecordingDocumentHandoff>();
}

std::shared_ptr<DocumentHandoff> DocumentInteractionController::handoff()
{
    return handoffSlot();
}

}  // namespace ui
