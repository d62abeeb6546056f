/*
 * Installs the desktop's implementations into the toolkit's shared objects. The URL opener and
 * document handoff are installed every time; the clipboard-backed pasteboard is installed only
 * when a display exists, so a headless run leaves the general pasteboard's backend as it was.
 */
#include "platform/desktop/DesktopServices.h"

#include "platform/desktop/SdlClipboard.h"
#include "platform/desktop/XdgDocumentHandoff.h"
#include "platform/desktop/XdgUrlOpener.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Pasteboard.h"

namespace desktop {

void DesktopServices::install(bool withDisplay)
{
    ui::Application::shared().setUrlOpener(std::make_shared<XdgUrlOpener>());
    ui::DocumentInteractionController::setHandoff(std::make_shared<XdgDocumentHandoff>());
    if (withDisplay)
        ui::Pasteboard::generalPasteboard().setBackend(std::make_shared<SdlClipboard>());
}

}  // namespace desktop
