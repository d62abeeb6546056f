#pragma once

#include "platform/base/Error.h"
#include "platform/ui/ApplicationDelegate.h"
#include "services/google/GoogleSignInDelegate.h"
#include "services/google/GoogleSignInUIDelegate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ui {
class AlertController;
class ViewController;
}

namespace vexo {
class VEXODocumentViewController;
class VEXOLib;
}

namespace services::google {
class DriveService;
}

namespace orvanta {

class AppFile;
class Settings;

// The application delegate: launch, incoming URLs, the background save, the
// reopening of an interrupted document, and the opening of documents straight
// into the document screen over the root screen. It also keeps the one engine
// library of the process, and carries the sign-in glue through which the Google
// and Dropbox storage places learn the results of their sign-ins.
class AppDelegate : public ui::ApplicationDelegate,
                    public services::google::GoogleSignInDelegate,
                    public services::google::GoogleSignInUIDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    using AuthenticationCallback = std::function<void(std::optional<platform::Error> error)>;

    // The engine library, made on the first call. Nothing when making it failed;
    // the failure is shown once, and later calls do not try again.
    static std::shared_ptr<vexo::VEXOLib> sharedLib();
    // Drops the library and lets the next sharedLib() make a new one.
    static void removeSharedLib();
    // Starts the engine in the background, so that the first session finds it
    // started or on its way; does nothing once begun.
    static void startEngine();
    // The window's root screen as it was at launch; documents are presented on it.
    static std::shared_ptr<ui::ViewController> rootVC();
    // The last controller of the key window's chain of presented controllers.
    static std::shared_ptr<ui::ViewController> topViewController();

    bool didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) override;
    bool openURL(ui::Application& application, const platform::Url& url, const ui::OpenUrlOptions& options) override;
    void didEnterBackground(ui::Application& application) override;
    // The engine starts once the first screen is up.
    void didBecomeActive(ui::Application& application) override;
    // The process must not end while the office is still starting.
    void willTerminate(ui::Application& application) override;

    void initFileDatabase();
    // Whether the opening goes on, once the working copy is ready; false when
    // there is nothing to open (no file, or a file on this computer that is
    // gone and has no working copy). A failure to make the working copy is told
    // with its reason.
    bool openDocument(const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings);
    // NO when a document screen already showing took the request over.
    bool openDocument(const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings,
        bool promptForSaveAndClose);
    void closeCurrentThenOpen(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
        const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings);
    void showDiscardQueryForDocVC(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
        const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings);
    void closeDocument();
    void saveActiveSessions();

    // Google sign-in: the result goes to the completion, nothing on success.
    void authenticateGoogleDriveFromVc(const std::shared_ptr<ui::ViewController>& viewController,
        AuthenticationCallback completion);
    void didSignInForUser(std::shared_ptr<services::google::GoogleUser> user,
        std::optional<platform::Error> error) override;
    void didDisconnectWithUser(std::shared_ptr<services::google::GoogleUser>, std::optional<platform::Error>) override { }
    void signInWillDispatch(std::optional<platform::Error>) override { }
    void presentViewController(std::shared_ptr<ui::ViewController> viewController) override;
    void dismissViewController(std::shared_ptr<ui::ViewController> viewController) override;

    bool initFileDatabaseDone() const { return initFileDatabaseDone_; }
    void setInitFileDatabaseDone(bool done) { initFileDatabaseDone_ = done; }
    const std::shared_ptr<services::google::DriveService>& googleDriveService() const { return googleDriveService_; }
    const AuthenticationCallback& dropboxAuthenticationCallback() const { return dropboxAuthenticationCallback_; }
    void setDropboxAuthenticationCallback(AuthenticationCallback callback) { dropboxAuthenticationCallback_ = std::move(callback); }
    const std::shared_ptr<ui::AlertController>& openInAlert() const { return openInAlert_; }
    void setOpenInAlert(std::shared_ptr<ui::AlertController> alert) { openInAlert_ = std::move(alert); }
    const AuthenticationCallback& googleDriveAuthenticationBlock() const { return googleDriveAuthenticationBlock_; }
    void setGoogleDriveAuthenticationBlock(AuthenticationCallback block) { googleDriveAuthenticationBlock_ = std::move(block); }
    std::shared_ptr<ui::ViewController> googleDriveRequestingViewController() const { return googleDriveRequestingViewController_.lock(); }
    void setGoogleDriveRequestingViewController(const std::shared_ptr<ui::ViewController>& controller) { googleDriveRequestingViewController_ = controller; }

private:
    void dismissPendingQuestion();
    // The drop-off copy of a hand-in that will not be opened is removed.
    static void dropHandIn(const std::shared_ptr<AppFile>& file);

    bool initFileDatabaseDone_ = false;
    AuthenticationCallback dropboxAuthenticationCallback_;
    std::shared_ptr<services::google::DriveService> googleDriveService_;
    std::shared_ptr<ui::AlertController> openInAlert_;
    // The file the pending question is about.
    std::shared_ptr<AppFile> openInAlertFile_;
    AuthenticationCallback googleDriveAuthenticationBlock_;
    std::weak_ptr<ui::ViewController> googleDriveRequestingViewController_;
    // The launch restore runs under this lock.
    std::mutex restoreMutex_;
};

}  // namespace orvanta
