/*
 * Declares the callbacks a document interaction controller makes around sending its file to an
 * application and when a menu closes. Each default does nothing, so a delegate overrides only what
 * it needs.
 */
#pragma once

#include <string>

namespace ui {

class DocumentInteractionController;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    virtual void willBeginSendingToApplication(DocumentInteractionController&, const std::string& application) { (void)application; }
    virtual void didEndSendingToApplication(DocumentInteractionController&, const std::string& application) { (void)application; }
    virtual void didDismissOpenInMenu(DocumentInteractionController&) {}
    virtual void didDismissOptionsMenu(DocumentInteractionController&) {}
};

}  // namespace ui
