#pragma once

#include "platform/ui/DocumentInteractionControllerDelegate.h"

#include <functional>
#include <memory>

namespace ui {
class DocumentInteractionController;
}

namespace orvanta {

// Keeps an open-in menu and its sending alive and tells the engine once, when
// the menu closes without a choice or when the sending to the chosen
// application has ended. One helper at a time lives in the process-wide slot;
// a new one releases the previous without telling its engine.
class OpenInHelper final : public ui::DocumentInteractionControllerDelegate,
                           public std::enable_shared_from_this<OpenInHelper> {
public:
    using Completion = std::function<void()>;

    static std::shared_ptr<OpenInHelper> current();
    static void setCurrent(std::shared_ptr<OpenInHelper> helper);

    const std::shared_ptr<ui::DocumentInteractionController>& interactionController() const { return interactionController_; }
    void setInteractionController(std::shared_ptr<ui::DocumentInteractionController> controller)
    {
        interactionController_ = std::move(controller);
    }
    const Completion& completion() const { return completion_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    bool sending() const { return sending_; }
    void setSending(bool sending) { sending_ = sending; }

    // Drops the menu's controller, leaves the slot, and calls the completion once.
    void completed();

    void willBeginSendingToApplication(ui::DocumentInteractionController& controller, const std::string& application) override;
    void didDismissOpenInMenu(ui::DocumentInteractionController& controller) override;
    void didEndSendingToApplication(ui::DocumentInteractionController& controller, const std::string& application) override;

private:
    std::shared_ptr<ui::DocumentInteractionController> interactionController_;
    Completion completion_;
    bool sending_ = false;
};

}  // namespace orvanta
