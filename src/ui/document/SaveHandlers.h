#pragma once

#include "storage/AppFile.h"
#include "vexo/VEXODocumentViewController.h"

#include <memory>

namespace orvanta {

class SaveViewController;

// The application's handlers behind the document screen's buttons: save as and
// save as PDF through the save dialog, open in through the system's open-in
// menu, share and open PDF in through the share sheet, and links through the
// shared application. They keep no state; each save flow holds its dialog and
// its session weakly.
class SaveHandlers {
public:
    using SaveHandler = vexo::VEXODocumentViewController::SaveHandler;
    using SendHandler = vexo::VEXODocumentViewController::SendHandler;
    using OpenUrlHandler = vexo::VEXODocumentViewController::OpenUrlHandler;

    static SaveHandler saveAsHandler();
    static SaveHandler savePdfHandler();
    static SendHandler openInHandler();
    // Share and open PDF in behave alike.
    static SendHandler shareHandler();
    static OpenUrlHandler openUrlHandler();

    // "File could not be saved" over the dialog, with the code on the message's
    // second line and the reason, when known, on the third; nothing without a
    // dialog.
    static void showFailure(const std::shared_ptr<SaveViewController>& dialog, int code,
        const std::optional<platform::Error>& reason = std::nullopt);
    // The same alert when the engine saved but the copy to destination failed:
    // it names the file and says the changes wait for the next save of keptFor.
    static void showCopyBackFailure(const std::shared_ptr<SaveViewController>& dialog, const AppFileRef& destination,
        const AppFileRef& keptFor);

    // The same alert when a finished file could not be written to the
    // destination, with the reason.
    static void showTransferFailure(const std::shared_ptr<SaveViewController>& dialog, const AppFileRef& destination);

private:
    static void showFailureMessage(const std::shared_ptr<SaveViewController>& dialog, const std::string& message);
};

}  // namespace orvanta
