#pragma once

#include "storage/AppFile.h"
#include "vexo/TULKFileState.h"

#include "platform/base/Archivable.h"
#include "platform/base/Date.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Image;
class KeyedArchiver;
class KeyedUnarchiver;
}

namespace vexo {
class VEXODocSession;
class VEXODocumentSettings;
}

namespace orvanta {

class FileDatabase;

// The record of one user file: it pairs the file, in whatever storage place it
// lives, with a private working copy in the database's files folder and with a
// thumbnail. The working copy is the only file the engine opens and saves;
// changes reach the user's file only through a copy back.
//
// Owned by the FileDatabase's map; holds its database and its engine session weakly.
class AppFileState final : public vexo::TULKFileState,
                           public platform::Archivable,
                           public std::enable_shared_from_this<AppFileState> {
public:
    static constexpr const char* ClassName = "AppFileState";

    using SessionCompletion = std::function<void(std::shared_ptr<vexo::VEXODocSession> session)>;

    AppFileState(std::weak_ptr<FileDatabase> database, AppFileRef userPath, std::string internalPath,
        std::string thumbPath);

    // Keyed archiving. decode() gives nothing for a record that fails its check:
    // a user file of an unknown class or that could not be resolved, a missing
    // working-copy name, access time or thumbnail name.
    std::string className() const override { return ClassName; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    static std::shared_ptr<AppFileState> decode(platform::KeyedUnarchiver& coder);
    // Registers the record and every user-file class with the unarchiver.
    static void registerArchiveClasses();

    std::string description() const;

    // Sessions and the working copy.
    std::shared_ptr<vexo::VEXODocSession> createSession(std::shared_ptr<vexo::VEXODocumentSettings> settings);
    void createSessionOnComplete(std::shared_ptr<vexo::VEXODocumentSettings> settings, SessionCompletion completion);
    void prepareInternalFileWithProgress(TransferProgress progress);
    void saveInternal();
    void onDownloadFailed();
    // The working copy of a file on this computer could not be made.
    void onOpenFailed();

    // Record maintenance.
    // Points the record at another file whose content the working copy is to
    // become (Save As): the working copy counts as saved changes for it.
    void setRelativeUserPath(AppFileRef file);
    // Follows the user's file to where it now is (a rename, a move, a lookup
    // under an equal file): whether the working copy holds saved changes stays
    // as it was.
    void followUserFile(AppFileRef file);
    // For a record restored from the archive whose bookmark led to a file that
    // another record names: the file was moved over that one. The record goes
    // back to the name it had, so its edits wait for a question instead of
    // being set aside unseen.
    void returnToArchivedName();
    // Whether the working copy was written into since it last matched the
    // user's file (a save the archive may not have heard of). Nothing to say
    // for a record kept before such fingerprints were.
    bool savedIntoSinceCopied() const;
    // Why the user's file is no longer what this program last read or wrote
    // (another program changed, replaced or removed it); nothing when it is.
    std::optional<platform::Error> changeByAnotherProgram() const { return userFileRefusal(); }
    void remove();
    std::shared_ptr<platform::Image> thumbnail() const;
    void setThumbnail(const std::shared_ptr<platform::Image>& image);

    // TULKFileState
    void sessionDidLoadFirstPage(const std::shared_ptr<vexo::TULKDocSession>& session) override;
    void sessionDidShowDoc(const std::shared_ptr<vexo::TULKDocSession>& session) override;
    void sessionDidSaveDoc(const std::shared_ptr<vexo::TULKDocSession>& session) override;
    void sessionRequestedCopyBackOnCompletion(CopyBackCompletion completion) override;
    void sessionDidDiscardChanges() override;
    void sessionDidClose() override;
    std::string absoluteInternalPath() const override;
    int docType() const override;
    std::string displayPath() const override;
    bool isReadonly() const override;
    bool requiresCopyBack() const override { return hasChanges_; }
    std::optional<platform::Error> copyBackError() const override { return copyBackError_; }
    std::optional<platform::Error> writeRefusal() const override;
    void sessionOverwritesChangedFile() override;
    bool copyBackNeedsSignIn() const override;
    void signInAgain(std::function<void(bool signedIn)> completion) override;

    bool isActive() const;
    // Whether the office can write the document back as the file it was: not
    // so for pictures and PDFs, which are only shown.
    bool writesBack() const;

    // Plain accessors.
    const AppFileRef& relativeUserPath() const { return relativeUserPath_; }
    const std::optional<platform::Date>& lastViewed() const { return lastViewed_; }
    void setRequiresCopyBack(bool value)
    {
        hasChanges_ = value;
        ++changeGeneration_;
    }
    const std::optional<platform::Date>& accessTime() const { return accessTime_; }
    void setAccessTime(std::optional<platform::Date> value) { accessTime_ = value; }
    bool safeToLoad() const { return safeToLoad_; }
    void setSafeToLoad(bool value) { safeToLoad_ = value; }
    std::shared_ptr<vexo::VEXODocSession> activeSession() const { return activeSession_.lock(); }
    void setActiveSession(const std::shared_ptr<vexo::VEXODocSession>& session) { activeSession_ = session; }
    std::shared_ptr<FileDatabase> database() const { return database_.lock(); }
    void setDatabase(const std::shared_ptr<FileDatabase>& database) { database_ = database; }
    const std::string& thumbnailPath() const { return thumbnailPath_; }
    void setThumbnailPath(std::string value) { thumbnailPath_ = std::move(value); }
    const std::string& relativeInternalPath() const { return relativeInternalPath_; }
    void setRelativeInternalPath(std::string value) { relativeInternalPath_ = std::move(value); }

private:
    void requestThumbnail(const std::shared_ptr<vexo::TULKDocSession>& session);
    void saveDatabase() const;
    // Notes what the user's file holds now, as this program last read or wrote it.
    void takeUserFileStamp();
    // Notes what the working copy holds while it holds no saved changes.
    void takeCopyStamp();
    // Why a copy back must not write over the user's file as it now is.
    std::optional<platform::Error> userFileRefusal() const;

    AppFileRef relativeUserPath_;
    std::optional<platform::Date> lastViewed_;
    bool hasChanges_ = false;
    bool safeToLoad_ = false;
    // Moves on with every change of what the working copy means for the user's
    // file; a copy back clears hasChanges_ only if nothing moved it since.
    std::uint64_t changeGeneration_ = 0;
    std::optional<platform::Date> accessTime_;
    std::weak_ptr<vexo::VEXODocSession> activeSession_;
    std::weak_ptr<FileDatabase> database_;
    std::string thumbnailPath_;
    std::string relativeInternalPath_;
    // What the user's file was when this program last read or wrote it, and
    // which file that was (a re-pointing back to it finds its stamp again).
    // Device files only; nothing for records archived before stamps existed.
    AppFileRef stampedFile_;
    std::optional<std::string> userFileStamp_;
    // A fingerprint of the working copy as last copied from or to the user's
    // file: a working copy that differs from it was saved into.
    std::optional<std::string> copyStamp_;
    // Archived before stamps were kept: the user's file is checked by its
    // modification time against the last lookup until a stamp is taken.
    bool checksByTime_ = false;
    std::optional<platform::Error> copyBackError_;
    // A copy back under way, and the requests that came meanwhile.
    bool copyBackInFlight_ = false;
    std::vector<CopyBackCompletion> waitingCopyBacks_;
};

}  // namespace orvanta
