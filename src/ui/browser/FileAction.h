#pragma once

#include "storage/AppFile.h"

#include "platform/ui/DocumentInteractionControllerDelegate.h"

#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace ui {
class AlertController;
class DocumentInteractionController;
class View;
class ViewController;
}  // namespace ui

namespace orvanta {

class SaveViewController;

// Delete, copy, rename and share one file on behalf of one screen, in any
// storage place, keeping the file database in step: a deleted file's record
// goes, a renamed or moved file's record follows it. The browser table and each
// preview own one, made for themselves when they load.
//
// A file is a device file when it has a url; cloud files have none. Transfers
// put the cancellable "Transferring" overlay over the key window. A read-only
// file (a template, a guide, a handed-in file) is neither deleted nor renamed:
// asking to is refused with a message. A deletion, copy or rename that fails
// says so in an alert with the reason; a transfer the user cancelled does not.
//
// The operations are virtual so that a screen's owner (and a test) can put
// another implementation in place with the screen's setFileAction.
class FileAction : public ui::DocumentInteractionControllerDelegate,
                   public std::enable_shared_from_this<FileAction> {
public:
    using DeleteCompletion = std::function<void(bool ok)>;
    using CancelCallback = std::function<void()>;
    using FileCompletion = std::function<void(const AppFileRef& destination)>;
    using TransferCompletion = std::function<void(bool ok)>;
    using SendingCompletion = std::function<void()>;
    enum class TransferOutcome { Done, Failed, Cancelled };
    using OutcomeCompletion = std::function<void(TransferOutcome)>;

    static std::shared_ptr<FileAction> fileActionFromViewController(const std::shared_ptr<ui::ViewController>& vc);

    explicit FileAction(const std::shared_ptr<ui::ViewController>& vc);
    ~FileAction() override = default;

    // Asks first. onCompletion gets the result of the deletion once it was
    // tried; onCancel runs when the user declines. Both may be empty.
    virtual void deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel);
    // Through the save dialog. onCompletion runs only after a successful copy
    // or move, with the destination; it may be empty. A rename may move the
    // file to any folder of any storage place.
    virtual void copyFile(const AppFileRef& file, FileCompletion onCompletion);
    virtual void renameFile(const AppFileRef& file, FileCompletion onCompletion);
    // The options menu, anchored on sender. A cloud file is downloaded first to
    // a temporary file. It goes when the menu is dismissed without handing it
    // over; one handed to another program stays until the next share or the
    // end of the program (SharedDownload).
    virtual void shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender);

    // Between any two storage places; onCompletion is called exactly once, with
    // false at once when the user cancels the overlay, which also stops the transfer.
    void copyPath(const AppFileRef& source, const AppFileRef& destination, TransferCompletion onCompletion);
    // A copy followed by the deletion of the source, or a plain move between
    // device files. The source stays when the copy fails.
    void movePath(const AppFileRef& source, const AppFileRef& destination, TransferCompletion onCompletion);
    // Refuses a destination that exists already; a line under the message
    // names it when name is given.
    static std::shared_ptr<ui::AlertController> alertController(const std::string& name = {});

    // The menu's reports.
    void didDismissOptionsMenu(ui::DocumentInteractionController& controller) override;
    void didDismissOpenInMenu(ui::DocumentInteractionController& controller) override;
    void willBeginSendingToApplication(ui::DocumentInteractionController& controller,
        const std::string& application) override;
    void didEndSendingToApplication(ui::DocumentInteractionController& controller,
        const std::string& application) override;

    std::shared_ptr<ui::ViewController> vc() const { return vc_.lock(); }
    void setVc(const std::shared_ptr<ui::ViewController>& vc) { vc_ = vc; }
    const std::shared_ptr<SaveViewController>& saveVc() const { return saveVc_; }
    void setSaveVc(std::shared_ptr<SaveViewController> dialog) { saveVc_ = std::move(dialog); }
    const std::shared_ptr<ui::DocumentInteractionController>& interactionController() const
    {
        return interactionController_;
    }
    void setInteractionController(std::shared_ptr<ui::DocumentInteractionController> controller)
    {
        interactionController_ = std::move(controller);
    }
    bool sendingToApplication() const { return sendingToApplication_; }
    void setSendingToApplication(bool sending) { sendingToApplication_ = sending; }
    const SendingCompletion& onSendingComplete() const { return onSendingComplete_; }
    void setOnSendingComplete(SendingCompletion cleanup) { onSendingComplete_ = std::move(cleanup); }

private:
    enum class Transfer { Copy, Move };

    void transferWithDialog(const AppFileRef& file, Transfer kind, FileCompletion onCompletion);
    // copyPath and movePath, telling a failure from a cancel.
    void copy(const AppFileRef& source, const AppFileRef& destination, OutcomeCompletion onCompletion);
    void move(const AppFileRef& source, const AppFileRef& destination, OutcomeCompletion onCompletion);
    void showMenu(const std::string& localPath, const std::string& name, const std::shared_ptr<ui::View>& sender);
    // Runs the pending clean-up once and forgets it.
    void finishSending();
    void dropCleanup(unsigned share);
    bool isCurrent(const ui::DocumentInteractionController& controller) const;

    std::weak_ptr<ui::ViewController> vc_;
    std::shared_ptr<SaveViewController> saveVc_;
    // Why the last copy or move between two device places failed.
    std::optional<platform::Error> deviceFailure_;
    std::shared_ptr<ui::DocumentInteractionController> interactionController_;
    bool sendingToApplication_ = false;
    SendingCompletion onSendingComplete_;
    // Tells the latest share from earlier ones whose downloads still report.
    unsigned shareNumber_ = 0;
    // The latest share's download while its clean-up is pending.
    std::string download_;
};

}  // namespace orvanta
