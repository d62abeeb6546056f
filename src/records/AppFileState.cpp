#include "records/AppFileState.h"

#include "app/AppDelegate.h"
#include "cloud/AppFileBox.h"
#include "cloud/AppFileDropbox.h"
#include "cloud/AppFileGoogleDrive.h"
#include "records/FileDatabase.h"
#include "storage/AppFileFactory.h"
#include "storage/AppFileLocal.h"
#include "storage/FileManagerFactory.h"
#include "ui/widgets/ProgressViewController.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/Image.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CannotOpenAlert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/HexDigest.h"
#include "services/auth/OAuthError.h"
#include "services/telemetry/AnalyticsClient.h"
#include "vexo/TULKsanitizedImage.h"
#include "vexo/DocType.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include <cerrno>

namespace orvanta {

namespace {

platform::FileManager& files()
{
    return FileManagerFactory::defaultManager();
}

std::shared_ptr<ui::ViewController> keyRootViewController()
{
    auto window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

}  // namespace

AppFileState::AppFileState(std::weak_ptr<FileDatabase> database, AppFileRef userPath, std::string internalPath,
    std::string thumbPath)
    : relativeUserPath_(std::move(userPath))
    , database_(std::move(database))
    , thumbnailPath_(std::move(thumbPath))
    , relativeInternalPath_(std::move(internalPath))
{
}

std::string AppFileState::description() const
{
    return "<" + std::string(ClassName) + ": relativeInternalPath='" + relativeInternalPath_ + "', relativeUserPath='"
        + (relativeUserPath_ ? relativeUserPath_->description() : std::string("(null)"))
        + "', hasChanges=" + (hasChanges_ ? "YES" : "NO") + ">";
}

std::string AppFileState::absoluteInternalPath() const
{
    return platform::Path::appendingPathComponent(FileDatabase::filesDir(), relativeInternalPath_);
}

bool AppFileState::isActive() const
{
    return files().fileExistsAtPath(absoluteInternalPath());
}

int AppFileState::docType() const
{
    return relativeUserPath_->docType();
}

std::string AppFileState::displayPath() const
{
    return relativeUserPath_->displayPath().value_or(std::string());
}

bool AppFileState::isReadonly() const
{
    return relativeUserPath_->isReadonly();
}

std::shared_ptr<platform::Image> AppFileState::thumbnail() const
{
    return platform::Image::fromPngFile(platform::Path::appendingPathComponent(FileDatabase::thumbsDir(), thumbnailPath_));
}

void AppFileState::setThumbnail(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return;
    auto sanitized = vexo::TULKsanitizedImage(image);
    if (!sanitized)
        return;
    if (auto png = sanitized->pngData())
        files().createFileAtPath(platform::Path::appendingPathComponent(FileDatabase::thumbsDir(), thumbnailPath_), *png);
}

std::shared_ptr<vexo::VEXODocSession> AppFileState::createSession(std::shared_ptr<vexo::VEXODocumentSettings> settings)
{
    auto lib = AppDelegate::sharedLib();
    if (!lib)
        return nullptr;

    std::string location;
    if (relativeUserPath_->isReadonly() && relativeUserPath_->isTemporary())
        location = "open in";
    else if (relativeUserPath_->isReadonly())
        location = platform::Path::lastPathComponent(displayPath());
    else
        location = relativeUserPath_->typeStr();
    services::telemetry::AnalyticsClient::shared().logCustomEvent("Open document",
        { { "Document Type", platform::Path::pathExtension(displayPath()) }, { "Document Location", location } });

    auto session = vexo::VEXODocSession::sessionForFileState(shared_from_this(), lib, std::move(settings));
    activeSession_ = session;
    return session;
}

void AppFileState::createSessionOnComplete(std::shared_ptr<vexo::VEXODocumentSettings> settings,
    SessionCompletion completion)
{
    auto cancelled = std::make_shared<bool>(false);
    std::shared_ptr<ui::View> host;
    if (auto window = ui::Application::shared().keyWindow())
        host = window;
    auto overlay = ProgressViewController::progressIndicatorForView(host, platform::localized("Downloading"),
        [cancelled, completion, file = relativeUserPath_] {
            *cancelled = true;
            // The download stops too: its half-written working copy goes.
            file->cancelTransfers();
            completion(nullptr);
        });

    // The block keeps the overlay and the caller's completion until its final
    // report; the record itself only weakly.
    prepareInternalFileWithProgress([weak = weak_from_this(), overlay, completion, cancelled,
                                        settings = std::move(settings)](double percent, TransferState state) {
        if (*cancelled)
            return;
        overlay->setProgress(percent);
        if (state == TransferStateInProgress)
            return;
        if (state == TransferStateFailed) {
            overlay->view()->removeFromSuperview();
            auto self = weak.lock();
            // Nothing was downloaded for a file on this computer.
            if (self && self->relativeUserPath_->url())
                self->onOpenFailed();
            else if (self)
                self->onDownloadFailed();
            completion(nullptr);
            return;
        }
        // The office may still be starting: the overlay stays up until it has,
        // and the session is made only then.
        AppDelegate::startEngine();
        vexo::VEXOLib::whenEngineStarted([weak, overlay, completion, cancelled, settings] {
            if (*cancelled)
                return;
            overlay->view()->removeFromSuperview();
            auto self = weak.lock();
            completion(self ? self->createSession(settings) : nullptr);
        });
    });
}

void AppFileState::prepareInternalFileWithProgress(TransferProgress progress)
{
    if (isActive()) {
        // Working copies made before they were always writable.
        files().makeWritableByOwner(absoluteInternalPath());
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100.0, TransferStateSucceeded); });
        return;
    }
    std::string target = absoluteInternalPath();
    relativeUserPath_->copyToLocalFile(target,
        [weak = weak_from_this(), target, progress = std::move(progress)](double percent, TransferState state) {
            if (state == TransferStateFailed && files().fileExistsAtPath(target))
                files().removeItemAtPath(target);
            if (state == TransferStateSucceeded) {
                // The copy keeps the file's mode, but the engine must be able to
                // save the working copy of a read-only file too.
                files().makeWritableByOwner(target);
                if (auto self = weak.lock()) {
                    self->takeUserFileStamp();
                    self->takeCopyStamp();
                    // What the copy was made from is what later checks compare
                    // with, also after the process ends.
                    self->saveDatabase();
                }
            }
            progress(percent, state);
        });
}

void AppFileState::onDownloadFailed()
{
    auto root = keyRootViewController();
    if (!root)
        return;
    // The storage's own reason, when it gave one, is the alert's message.
    std::optional<std::string> reason;
    if (const auto& error = relativeUserPath_->lastTransferError())
        reason = error->localizedDescription();
    auto alert = ui::AlertController::make(platform::localized("Download failed"), reason,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("Dismiss"), ui::AlertActionStyle::Default));
    root->presentViewController(alert, true);
}

void AppFileState::onOpenFailed()
{
    auto root = keyRootViewController();
    if (!root)
        return;
    root->presentViewController(ui::cannotOpenAlert(displayPath(), relativeUserPath_->lastTransferError()), true);
}

void AppFileState::saveInternal()
{
    auto session = activeSession_.lock();
    // A document without unsaved changes (one only previewed, or just saved)
    // is left alone: saving it would mark it as changed and make the next
    // launch reopen it and ask about changes nobody made.
    if (!session || session->isClosed() || !session->doc() || !session->doc()->hasBeenModified() || !writesBack())
        return;
    session->saveInternalAndOnCompletion([weak = weak_from_this()](bool) {
        if (auto self = weak.lock())
            self->saveDatabase();
    });
}

void AppFileState::saveDatabase() const
{
    if (auto db = database_.lock())
        db->save();
}

void AppFileState::requestThumbnail(const std::shared_ptr<vexo::TULKDocSession>& session)
{
    if (!session)
        return;
    session->createThumbnail([weak = weak_from_this()](std::shared_ptr<platform::Image> image) {
        if (auto self = weak.lock())
            self->setThumbnail(image);
    });
}

void AppFileState::sessionDidLoadFirstPage(const std::shared_ptr<vexo::TULKDocSession>& session)
{
    requestThumbnail(session);
}

void AppFileState::sessionDidShowDoc(const std::shared_ptr<vexo::TULKDocSession>&)
{
    lastViewed_ = platform::Date::now();
    // Only the document screen shows a document this way (a preview never
    // does), and the document on screen is the one the next launch reopens
    // after a crash, modified or not; the archive learns it now.
    if (!safeToLoad_) {
        safeToLoad_ = true;
        saveDatabase();
    }
}

void AppFileState::sessionDidSaveDoc(const std::shared_ptr<vexo::TULKDocSession>& session)
{
    hasChanges_ = true;
    safeToLoad_ = true;
    ++changeGeneration_;
    // The working copy now holds the only copy of these changes; the archive
    // says so before a copy back or the process can fail.
    saveDatabase();
    requestThumbnail(session);
}

std::optional<platform::Error> AppFileState::writeRefusal() const
{
    if (!writesBack() || relativeUserPath_->isReadonly())
        return platform::FileError::make(platform::FileError::ReadOnlyFile);
    auto url = relativeUserPath_->url();
    if (!url)
        return std::nullopt;
    if (auto refusal = files().refusalToWriteFileAtPath(url->path()))
        return refusal;
    // A file that is gone is put back where its folder still takes a new file.
    auto folder = platform::Path::deletingLastPathComponent(url->path());
    if (!files().fileExistsAtPath(url->path()) && !files().isWritableFileAtPath(folder))
        return files().whyWritingFails(url->path(), 0);
    return std::nullopt;
}

bool AppFileState::writesBack() const
{
    int type = docType();
    return type != vexo::DocTypePdf && type != vexo::DocTypeImage && type != vexo::DocTypeMetafile;
}

void AppFileState::sessionRequestedCopyBackOnCompletion(CopyBackCompletion completion)
{
    if (!hasChanges_)
        return;
    // The office's rendering of a picture or a PDF is not the file: it never
    // takes the file's place.
    if (!writesBack()) {
        copyBackError_ = platform::FileError::make(platform::FileError::ReadOnlyFile);
        platform::MainQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(false);
        });
        return;
    }
    // One copy back at a time: two uploads of one document under way
    // together could land in either order, the older last. A later request
    // waits for the one under way and then sends the working copy as it is
    // by then.
    if (copyBackInFlight_) {
        waitingCopyBacks_.push_back(std::move(completion));
        return;
    }
    if (auto refusal = userFileRefusal()) {
        copyBackError_ = refusal;
        platform::MainQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(false);
        });
        return;
    }
    copyBackError_.reset();
    // Only a copy back with no save or re-pointing after it started speaks
    // for the working copy as it now is.
    auto generation = ++changeGeneration_;
    auto destination = relativeUserPath_;
    copyBackInFlight_ = true;
    destination->updateFromLocalFile(absoluteInternalPath(),
        [weak = weak_from_this(), generation, destination, completion = std::move(completion)](double,
            TransferState state) {
            if (state == TransferStateInProgress)
                return;
            auto self = weak.lock();
            bool ok = state == TransferStateSucceeded;
            std::vector<CopyBackCompletion> waiting;
            if (self) {
                self->copyBackInFlight_ = false;
                waiting.swap(self->waitingCopyBacks_);
                if (ok && self->changeGeneration_ == generation) {
                    self->hasChanges_ = false;
                    self->takeCopyStamp();
                }
                if (ok && AppFileEqual {}(self->relativeUserPath_, destination))
                    self->takeUserFileStamp();
                self->copyBackError_ = ok ? std::nullopt : destination->lastTransferError();
                if (!ok && !self->copyBackError_)
                    self->copyBackError_ = platform::Error::posix(EIO);
                self->saveDatabase();
            }
            if (completion)
                completion(ok);
            if (!self || waiting.empty())
                return;
            auto all = [waiting = std::move(waiting)](bool done) {
                for (const auto& one : waiting) {
                    if (one)
                        one(done);
                }
            };
            // Nothing changed since: what waited has been sent.
            if (!self->hasChanges_)
                all(true);
            else
                self->sessionRequestedCopyBackOnCompletion(std::move(all));
        });
}

bool AppFileState::copyBackNeedsSignIn() const
{
    using services::auth::OAuthError;
    return copyBackError_
        && (OAuthError::is(*copyBackError_, OAuthError::InvalidGrant)
            || OAuthError::is(*copyBackError_, OAuthError::NotSignedIn));
}

void AppFileState::signInAgain(std::function<void(bool signedIn)> completion)
{
    auto window = ui::Application::shared().keyWindow();
    auto host = window ? window->rootViewController() : nullptr;
    while (host && host->presentedViewController() && !host->presentedViewController()->isBeingDismissed())
        host = host->presentedViewController();
    relativeUserPath_->factory().authenticateFromVc(host,
        [weak = weak_from_this(), completion = std::move(completion)](std::optional<platform::Error> error) {
            // Signed in, the next copy back may go; the edits stayed in the
            // working copy all along.
            if (auto self = weak.lock(); self && !error)
                self->copyBackError_.reset();
            completion(!error);
        });
}

void AppFileState::sessionOverwritesChangedFile()
{
    checksByTime_ = false;
    stampedFile_.reset();
    userFileStamp_.reset();
    // A cloud file that changed or went away on its service is replaced (or
    // put back) by the next copy back.
    if (copyBackError_)
        relativeUserPath_->overwriteOnNextCopyIn();
    copyBackError_.reset();
}

void AppFileState::takeCopyStamp()
{
    copyStamp_ = services::hexDigestOfFile(absoluteInternalPath(), EVP_sha256());
}

bool AppFileState::savedIntoSinceCopied() const
{
    if (!copyStamp_ || !isActive())
        return false;
    auto now = services::hexDigestOfFile(absoluteInternalPath(), EVP_sha256());
    return now && *now != *copyStamp_;
}

void AppFileState::returnToArchivedName()
{
    auto local = std::dynamic_pointer_cast<AppFileLocal>(relativeUserPath_);
    if (!local || !local->archivedURL())
        return;
    bool stamped = AppFileEqual {}(stampedFile_, relativeUserPath_);
    relativeUserPath_ = std::make_shared<AppFileLocal>(local->archivedURL(), local->isReadonly(), local->isTemporary());
    if (stamped)
        stampedFile_ = relativeUserPath_->copy();
}

void AppFileState::takeUserFileStamp()
{
    auto local = std::dynamic_pointer_cast<AppFileLocal>(relativeUserPath_);
    userFileStamp_ = local ? local->contentStamp() : std::nullopt;
    checksByTime_ = false;
    stampedFile_ = userFileStamp_ ? relativeUserPath_->copy() : nullptr;
}

std::optional<platform::Error> AppFileState::userFileRefusal() const
{
    // The service refused the last copy back because the file changed or went
    // away there: the same copy back would only meet the same refusal, so it
    // waits until the user chooses to overwrite (or saves elsewhere).
    if (copyBackError_ && copyBackError_->domain() == platform::FileError::Domain
        && (copyBackError_->code() == platform::FileError::ChangedOnService
            || copyBackError_->code() == platform::FileError::GoneFromService))
        return copyBackError_;
    auto local = std::dynamic_pointer_cast<AppFileLocal>(relativeUserPath_);
    if (!local || !local->url())
        return std::nullopt;
    bool stamped = userFileStamp_ && AppFileEqual {}(stampedFile_, relativeUserPath_);
    // A record kept before stamps existed has only its times: a file changed
    // after this program last looked it up was changed by another program.
    bool unstamped = checksByTime_ && accessTime_ && AppFileEqual {}(stampedFile_, relativeUserPath_);
    if (!stamped && !unstamped)
        return std::nullopt;
    auto now = local->contentStamp();
    if (!now) {
        auto folder = platform::Path::deletingLastPathComponent(local->url()->path());
        if (!files().fileExistsAtPath(folder))
            return platform::Error::posix(ENOENT);
        return platform::FileError::make(platform::FileError::FileGone);
    }
    if (stamped && !AppFileLocal::sameContentStamp(*userFileStamp_, *now))
        return platform::FileError::make(platform::FileError::ChangedByAnotherProgram);
    if (unstamped) {
        auto modified = local->modDate();
        if (modified && *modified > *accessTime_)
            return platform::FileError::make(platform::FileError::ChangedByAnotherProgram);
    }
    return std::nullopt;
}

void AppFileState::sessionDidDiscardChanges()
{
    hasChanges_ = false;
    safeToLoad_ = false;
    ++changeGeneration_;
    // What the working copy holds now was given up, not saved for later.
    takeCopyStamp();
}

void AppFileState::sessionDidClose()
{
    // Saved changes that have not reached the user's file live only in the
    // working copy: the record stays active until a copy back or a discard.
    if (hasChanges_) {
        saveDatabase();
        return;
    }
    files().removeItemAtPath(absoluteInternalPath());
    if (!relativeUserPath_->isTemporary())
        return;
    if (auto db = database_.lock()) {
        auto keepAlive = shared_from_this();
        db->dictionary().erase(relativeUserPath_);
        db->save();
    }
}

void AppFileState::remove()
{
    files().removeItemAtPath(absoluteInternalPath());
    if (auto db = database_.lock()) {
        auto keepAlive = shared_from_this();
        db->dictionary().erase(relativeUserPath_);
        db->save();
    }
}

void AppFileState::setRelativeUserPath(AppFileRef file)
{
    followUserFile(std::move(file));
    hasChanges_ = true;
    ++changeGeneration_;
    // What the old file's service refused says nothing of the new one.
    copyBackError_.reset();
}

void AppFileState::followUserFile(AppFileRef file)
{
    auto keepAlive = shared_from_this();
    bool same = AppFileEqual {}(file, relativeUserPath_);
    // A file moved or renamed is the same file under its new name: the check
    // against other programs' changes follows it.
    if (file && AppFileEqual {}(stampedFile_, relativeUserPath_) && !AppFileEqual {}(file, stampedFile_)) {
        auto moved = std::dynamic_pointer_cast<AppFileLocal>(file);
        auto now = moved ? moved->contentStamp() : std::nullopt;
        if (checksByTime_ || (userFileStamp_ && now && AppFileLocal::sameContentStamp(*userFileStamp_, *now)))
            stampedFile_ = file->copy();
    }
    if (auto db = database_.lock()) {
        db->dictionary().erase(relativeUserPath_);
        db->dictionary().erase(file);
        db->dictionary().emplace(file->copy(), keepAlive);
    }
    relativeUserPath_ = std::move(file);
    if (!same)
        copyBackError_.reset();
}

void AppFileState::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject("UserPathKey", relativeUserPath_.get());
    coder.encodeString("InternalPathKey", relativeInternalPath_);
    coder.encodeBool("HasChangesKey", hasChanges_);
    coder.encodeDate("AccessTimeKey", accessTime_);
    coder.encodeDate("ViewedTimeKey", lastViewed_);
    coder.encodeString("ThumbnailKey", thumbnailPath_);
    coder.encodeBool("SafeToLoadKey", safeToLoad_);
    if (userFileStamp_ && AppFileEqual {}(stampedFile_, relativeUserPath_))
        coder.encodeString("UserFileStampKey", *userFileStamp_);
    if (copyStamp_)
        coder.encodeString("WorkingCopyStampKey", *copyStamp_);
}

std::shared_ptr<AppFileState> AppFileState::decode(platform::KeyedUnarchiver& coder)
{
    auto user = coder.decodeObjectOfClass<AppFile>("UserPathKey");
    auto internal = coder.decodeString("InternalPathKey");
    bool hasChanges = coder.decodeBool("HasChangesKey");
    auto accessTime = coder.decodeDate("AccessTimeKey");
    auto viewed = coder.decodeDate("ViewedTimeKey");
    auto thumbnail = coder.decodeString("ThumbnailKey");
    bool safeToLoad = coder.decodeBool("SafeToLoadKey");
    // Absent from records archived before stamps were kept: their file is not checked.
    auto stamp = coder.decodeString("UserFileStampKey");
    auto copyStamp = coder.decodeString("WorkingCopyStampKey");
    if (!user || !internal || !accessTime || !thumbnail)
        return nullptr;
    auto record = std::make_shared<AppFileState>(std::weak_ptr<FileDatabase>(), user, *internal, *thumbnail);
    record->hasChanges_ = hasChanges;
    record->accessTime_ = accessTime;
    record->lastViewed_ = viewed;
    record->safeToLoad_ = safeToLoad;
    record->stampedFile_ = user->copy();
    if (stamp)
        record->userFileStamp_ = stamp;
    else
        record->checksByTime_ = true;
    record->copyStamp_ = copyStamp;
    return record;
}

void AppFileState::registerArchiveClasses()
{
    platform::KeyedUnarchiver::registerClass(ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> { return decode(coder); });
    platform::KeyedUnarchiver::registerClass(AppFileLocal::ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> { return AppFileLocal::decode(coder); });
    platform::KeyedUnarchiver::registerClass(AppFileDropbox::ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> { return AppFileDropbox::decode(coder); });
    platform::KeyedUnarchiver::registerClass(AppFileGoogleDrive::ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> { return AppFileGoogleDrive::decode(coder); });
    platform::KeyedUnarchiver::registerClass(AppFileBox::ClassName,
        [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> { return AppFileBox::decode(coder); });
}

}  // namespace orvanta
