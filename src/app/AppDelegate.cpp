#include "app/AppDelegate.h"

#include "cloud/AppFileBox.h"
#include "cloud/AppFileDropbox.h"
#include "cloud/AppFileGoogleDrive.h"
#include "engine/AppDocumentViewController.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"
#include "storage/FileManagerFactory.h"
#include "storage/FileSystemProvider.h"
#include "ui/document/SaveViewController.h"
#include "ui/support/SupportViewController.h"

#include "platform/base/Directories.h"
#include "platform/base/Exception.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/ServiceSettings.h"
#include "services/auth/OAuthError.h"
#include "services/box/BoxClient.h"
#include "services/dropbox/DropboxClient.h"
#include "services/google/DriveService.h"
#include "services/google/GoogleSignIn.h"
#include "services/google/GoogleUser.h"
#include "services/http/HttpClient.h"
#include "services/helpdesk/HelpDeskClient.h"
#include "services/telemetry/CrashReporter.h"
#include "vexo/TULKSettings.h"
#include "vexo/TULKFileState.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"
#include "vexo/VEXOLib.h"

#include <limits>

namespace orvanta {

namespace {

std::shared_ptr<ui::ViewController>& rootScreen()
{
    static std::shared_ptr<ui::ViewController> root;
    return root;
}

// The last controller of the root screen's chain of presented controllers that
// is not on its way out: what a new presentation has to go over, since a
// controller that already presents refuses another one.
std::shared_ptr<ui::ViewController> presentationHost()
{
    auto host = rootScreen();
    while (host) {
        auto presented = host->presentedViewController();
        if (!presented || presented->isBeingDismissed())
            break;
        host = presented;
    }
    return host;
}

// The document screen in the window's chain of presented controllers, at most
// one, whatever shows over it (its own questions, an alert, a dialog).
std::shared_ptr<vexo::VEXODocumentViewController> showingDocumentScreen(const std::shared_ptr<ui::Window>& window)
{
    auto controller = window ? window->rootViewController() : nullptr;
    for (controller = controller ? controller->presentedViewController() : nullptr; controller;
         controller = controller->presentedViewController()) {
        if (auto screen = std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(controller))
            return screen;
    }
    return nullptr;
}

struct SharedLibrary {
    platform::OnceGuard guard;
    std::shared_ptr<vexo::VEXOLib> lib;
};

SharedLibrary& sharedLibrary()
{
    static SharedLibrary shared;
    return shared;
}

void presentLibraryFailure(const platform::Exception& exception)
{
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    auto alert = ui::AlertController::make(exception.name(), exception.reason(), ui::AlertControllerStyle::Alert);
    // Choosing the action dismisses the alert, animated, before the handler runs.
    alert->addAction(ui::AlertAction::make(platform::localized("Continue"), ui::AlertActionStyle::Default));
    root->presentViewController(alert, true);
}

vexo::TULKSettings librarySettings()
{
    vexo::TULKSettings settings;
    std::string path = platform::Path::appendingPathComponent(platform::Directories::temporary(), "VEXOLib");
    FileManagerFactory::defaultManager().createDirectoryAtPath(path, true);
    settings.setTemporaryPath(path);
    return settings;
}

}  // namespace

std::shared_ptr<vexo::VEXOLib> AppDelegate::sharedLib()
{
    auto& shared = sharedLibrary();
    shared.guard.callOnce([&shared] {
        try {
            shared.lib = std::make_shared<vexo::VEXOLib>(librarySettings());
        } catch (const platform::Exception& exception) {
            shared.lib.reset();
            presentLibraryFailure(exception);
        } catch (const std::exception& exception) {
            shared.lib.reset();
            presentLibraryFailure(platform::Exception("EngineException", exception.what()));
        }
    });
    return shared.lib;
}

void AppDelegate::startEngine()
{
    vexo::VEXOLib::startEngine(librarySettings());
}

void AppDelegate::removeSharedLib()
{
    auto& shared = sharedLibrary();
    shared.lib.reset();
    shared.guard.rearm();
}

std::shared_ptr<ui::ViewController> AppDelegate::rootVC()
{
    return rootScreen();
}

std::shared_ptr<ui::ViewController> AppDelegate::topViewController()
{
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&)
{
    using services::ServiceSettings;
    rootScreen() = window() ? window()->rootViewController() : nullptr;

    services::telemetry::CrashReporter::shared().startWithKits({ "Analytics" });

    // Credentials come from the settings; a client given a missing or malformed
    // value reports itself as not configured.
    const auto& settings = ServiceSettings::shared();
    auto setting = [&settings](std::string_view key) { return settings.value(key).value_or(""); };
    auto& helpDesk = services::helpdesk::HelpDeskClient::shared();
    helpDesk.setLoggingEnabled(true);
    helpDesk.initializeWithAppId(setting(ServiceSettings::HelpDeskAppId), setting(ServiceSettings::HelpDeskUrl),
        setting(ServiceSettings::HelpDeskClientId));
    SupportViewController::registerIdentity();

    services::box::BoxClient::shared().setClientIdAndSecret(setting(ServiceSettings::BoxClientId),
        setting(ServiceSettings::BoxClientSecret));
    services::dropbox::DropboxClient::shared().setupWithAppKey(setting(ServiceSettings::DropboxAppKey));

    auto& google = services::google::GoogleSignIn::sharedInstance();
    google.setClientID(setting(ServiceSettings::GoogleClientId));
    google.setClientSecret(setting(ServiceSettings::GoogleClientSecret));
    google.setDelegate(std::static_pointer_cast<services::google::GoogleSignInDelegate>(shared_from_this()));
    google.setPresentingDelegate(std::static_pointer_cast<services::google::GoogleSignInUIDelegate>(shared_from_this()));
    google.setScopes({ services::google::GoogleSignIn::DriveScope });

    services::http::HttpClient::shared().setStallTimeout(settings.stallSeconds());

    googleDriveService_ = std::make_shared<services::google::DriveService>();
    googleDriveService_->setShouldFetchNextPages(true);
    googleDriveService_->setRetryEnabled(true);
    FileSystemProvider::setCloudFactories(&AppFileGoogleDrive::googleDriveFactory(), &AppFileBox::boxFactory(),
        &AppFileDropbox::dropboxFactory());

    initFileDatabase();
    return true;
}

bool AppDelegate::openURL(ui::Application&, const platform::Url& url, const ui::OpenUrlOptions& options)
{
    if (auto result = services::dropbox::DropboxClient::shared().handleRedirectURL(url)) {
        // A cancel is told as a cancel, which nobody shows as a failure; a
        // failure keeps the reason the sign-in gave.
        using services::auth::OAuthError;
        std::optional<platform::Error> error;
        if (result->isCancel())
            error = OAuthError::make(OAuthError::Cancelled);
        else if (result->isError())
            error = OAuthError::failed("Dropbox", result->errorDescription());
        if (dropboxAuthenticationCallback_)
            dropboxAuthenticationCallback_(error);
        return true;
    }
    auto option = [&options](const char* key) {
        auto found = options.find(key);
        return found == options.end() ? std::string() : found->second;
    };
    if (services::google::GoogleSignIn::sharedInstance().handleURL(url, option("sourceApplication"), option("annotation")))
        return true;

    // Anything else is a file handed in by another program; a URL that is no
    // file (a link, or a sign-in redirect no client claimed) is refused without
    // a record.
    if (!url.isFileURL())
        return false;
    auto file = AppFileLocal::openInFilePath(url);
    openDocument(file, DocumentSettingsFactory::defaultDocumentSettings(), true);
    return false;
}

void AppDelegate::didEnterBackground(ui::Application&)
{
    saveActiveSessions();
}

void AppDelegate::willTerminate(ui::Application&)
{
    // A save the engine is still writing is waited for however long it takes:
    // ending under it would lose the work it writes. The main queue runs
    // meanwhile, so that a finished save passes its copy on.
    platform::MainQueue::main().runUntil(
        [] { return !vexo::VEXOLib::isWriting(); }, std::numeric_limits<double>::infinity());
    // The documents still open close with the program, and so go the office's
    // lock files beside them.
    FileDatabase::sharedFileDatabase()->removeOfficeLocks();
}

void AppDelegate::didBecomeActive(ui::Application&)
{
    // Once launch is over; the office starts on its own thread, so neither the
    // first screen nor anything after it waits for it.
    platform::MainQueue::main().async(&AppDelegate::startEngine);
}

void AppDelegate::initFileDatabase()
{
    std::lock_guard lock(restoreMutex_);
    if (initFileDatabaseDone_)
        return;
    // A working copy is worth reopening when its document was on the document
    // screen or saved by the engine since it was last opened (safeToLoad; a
    // preview sets neither), or when it holds changes its user file has not
    // received (reopening clears safeToLoad, so that flag alone would let a
    // second interruption lose them). Of those, the one used last opens; the
    // others keep pending changes for their next opening, and the rest are
    // dropped.
    auto active = FileDatabase::sharedFileDatabase()->activeFiles();
    std::shared_ptr<AppFileState> reopen;
    for (const auto& record : active) {
        if (!record->safeToLoad() && !record->requiresCopyBack())
            continue;
        if (!reopen || record->accessTime() > reopen->accessTime())
            reopen = record;
    }
    for (const auto& record : active) {
        if (record != reopen && !record->requiresCopyBack())
            record->sessionDidClose();
    }
    // A document only viewed whose file another program has changed or removed
    // since: its untouched working copy is out of date. It goes, and the
    // document opens from its file as it now is, if there still is one.
    if (reopen && !reopen->requiresCopyBack() && reopen->changeByAnotherProgram()) {
        reopen->sessionDidClose();
        if (!reopen->relativeUserPath()->exists())
            reopen = nullptr;
    }
    // A reopening that fails keeps its working copy, whatever it holds.
    if (reopen)
        openDocument(reopen->relativeUserPath(), DocumentSettingsFactory::defaultDocumentSettings());
    initFileDatabaseDone_ = true;
}

bool AppDelegate::openDocument(const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings)
{
    if (!file)
        return false;
    auto record = FileDatabase::sharedFileDatabase()->stateForPath(file);
    if (!record)
        return false;
    // The block keeps the record, the settings and the delegate until the working
    // copy is ready. A working copy that cannot be made is told with its reason;
    // the record, and a working copy it already has, stay.
    record->prepareInternalFileWithProgress(
        [record, settings, self = shared_from_this()](double, TransferState state) {
            if (state == TransferStateInProgress)
                return;
            if (state == TransferStateFailed) {
                if (record->relativeUserPath()->url())
                    record->onOpenFailed();
                else
                    record->onDownloadFailed();
                return;
            }
            // Without a session the engine could not be made, which it has told
            // once; a document it cannot load is told by its screen.
            auto session = record->createSession(settings);
            auto screen = AppDocumentViewController::viewControllerForSession(session, 0);
            auto root = rootScreen();
            if (!screen || !root)
                return;
            SaveViewController::setOrvantaHandlers(screen, settings);
            root->view()->setHidden(true);
            if (auto window = self->window())
                window->makeKeyAndVisible();
            // Over whatever else shows (the support screen, an alert), so that
            // the document is never dropped. An alert showing there (a notice
            // that came up while the document was prepared) would be hidden
            // under it: it is taken down and shown again over the document.
            auto host = presentationHost();
            std::shared_ptr<ui::ViewController> lifted;
            if (std::dynamic_pointer_cast<ui::AlertController>(host) && host->presentingViewController()) {
                lifted = host;
                host = lifted->presentingViewController();
                host->dismissViewController(false);
            }
            std::weak_ptr<ui::ViewController> weakScreen = screen;
            host->presentViewController(screen, false, [root, weakScreen, lifted] {
                root->view()->setHidden(false);
                if (auto shown = weakScreen.lock(); shown && lifted)
                    shown->presentViewController(lifted, true);
            });
        });
    // Nothing to open: no working copy, and no file on this computer to make
    // one from (the preparation tells why).
    return record->isActive() || !file->url() || file->exists();
}

void AppDelegate::dropHandIn(const std::shared_ptr<AppFile>& file)
{
    if (auto local = std::dynamic_pointer_cast<AppFileLocal>(file))
        local->removeDropOffCopy();
}

void AppDelegate::dismissPendingQuestion()
{
    if (!openInAlert_)
        return;
    // The earlier hand-in is dropped with its question.
    dropHandIn(openInAlertFile_);
    openInAlertFile_.reset();
    if (auto presenter = openInAlert_->presentingViewController())
        presenter->dismissViewController(false);
}

bool AppDelegate::openDocument(const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings,
    bool promptForSaveAndClose)
{
    if (!promptForSaveAndClose)
        return openDocument(file, settings);
    dismissPendingQuestion();
    if (auto top = showingDocumentScreen(window())) {
        if (top->documentHasBeenModified())
            showDiscardQueryForDocVC(top, file, settings);
        else
            closeCurrentThenOpen(top, file, settings);
        return false;
    }
    return openDocument(file, settings);
}

void AppDelegate::closeCurrentThenOpen(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
    const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings)
{
    std::weak_ptr<vexo::VEXODocumentViewController> weakScreen = screen;
    platform::MainQueue::main().async([self = shared_from_this(), weakScreen, file, settings] {
        auto root = rootScreen();
        if (!root)
            return;
        // The replaced session ends as Done ends it once the user has answered:
        // its record keeps only saved changes still waiting for their copy back.
        auto replaced = weakScreen.lock();
        if (!replaced)
            replaced = showingDocumentScreen(self->window());
        if (replaced)
            replaced->closeSessionForReplacement();
        root->dismissViewController(true, [self, file, settings] { self->openDocument(file, settings); });
    });
}

namespace {

// The name the document screen's own texts use for its document.
std::string openName(vexo::VEXODocumentViewController& screen)
{
    auto state = screen.session()->fileState();
    auto name = platform::Path::lastPathComponent(state->displayPath());
    return name.empty() ? platform::Path::lastPathComponent(state->absoluteInternalPath()) : name;
}

}  // namespace

void AppDelegate::showDiscardQueryForDocVC(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
    const std::shared_ptr<AppFile>& file, const std::shared_ptr<Settings>& settings)
{
    // The question names both documents, under its own words.
    auto nameOf = [](const std::optional<std::string>& path) {
        return path ? platform::Path::lastPathComponent(*path) : std::string();
    };
    auto newName = nameOf(file->displayPath());
    if (newName.empty() && file->url())
        newName = platform::Path::lastPathComponent(file->url()->path());
    auto message = platform::localized("Opening this new document will discard any unsaved changes made to the "
                                       "document in the existing edit session")
        + "\n\n"
        + platform::stringWithTexts(platform::localized("Unsaved changes: %@\nNew document: %@"),
            { screen ? openName(*screen) : std::string(), newName });
    auto alert = ui::AlertController::make(platform::localized("Edit session in progress"), message,
        ui::AlertControllerStyle::Alert);
    openInAlert_ = alert;
    openInAlertFile_ = file;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    std::weak_ptr<vexo::VEXODocumentViewController> weakScreen = screen;
    alert->addAction(ui::AlertAction::make(platform::localized("Open document in new edit session"),
        ui::AlertActionStyle::Destructive, [weak, weakScreen, file, settings](ui::AlertAction&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->openInAlert_.reset();
            self->openInAlertFile_.reset();
            self->closeCurrentThenOpen(weakScreen.lock(), file, settings);
        }));
    alert->addAction(ui::AlertAction::make(platform::localized("Continue with existing edit session"),
        ui::AlertActionStyle::Cancel, [weak, file](ui::AlertAction&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->openInAlert_.reset();
            self->openInAlertFile_.reset();
            dropHandIn(file);
        }));
    // Over whatever the screen shows itself, such as its own "Save changes?".
    presentationHost()->presentViewController(alert, true);
}

void AppDelegate::closeDocument()
{
    dismissPendingQuestion();
    auto screen = showingDocumentScreen(window());
    if (!screen)
        return;
    std::weak_ptr<vexo::VEXODocumentViewController> weakScreen = screen;
    platform::MainQueue::main().async([weakScreen] {
        if (auto screen = weakScreen.lock())
            screen->closeSessionForReplacement();
        if (auto root = rootScreen())
            root->dismissViewController(true, [] { });
    });
}

void AppDelegate::saveActiveSessions()
{
    for (const auto& record : FileDatabase::sharedFileDatabase()->activeFiles())
        record->saveInternal();
}

void AppDelegate::authenticateGoogleDriveFromVc(const std::shared_ptr<ui::ViewController>& viewController,
    AuthenticationCallback completion)
{
    googleDriveAuthenticationBlock_ = std::move(completion);
    googleDriveRequestingViewController_ = viewController;
    auto& google = services::google::GoogleSignIn::sharedInstance();
    if (google.hasAuthInKeychain())
        google.signInSilently();
    else
        google.signIn();
}

void AppDelegate::didSignInForUser(std::shared_ptr<services::google::GoogleUser> user, std::optional<platform::Error> error)
{
    if (googleDriveService_)
        googleDriveService_->setAuthorizer(user ? user->authorizer() : nullptr);
    if (googleDriveAuthenticationBlock_)
        googleDriveAuthenticationBlock_(error);
}

void AppDelegate::presentViewController(std::shared_ptr<ui::ViewController> viewController)
{
    if (auto requester = googleDriveRequestingViewController_.lock())
        requester->presentViewController(viewController, true);
}

void AppDelegate::dismissViewController(std::shared_ptr<ui::ViewController> viewController)
{
    if (auto presenter = viewController ? viewController->presentingViewController() : nullptr)
        presenter->dismissViewController(true);
}

}  // namespace orvanta
