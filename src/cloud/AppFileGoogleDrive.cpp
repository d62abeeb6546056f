#include "cloud/AppFileGoogleDrive.h"

#include "app/AppDelegate.h"
#include "cloud/AppFileGoogleDriveFactory.h"

#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Application.h"
#include "services/google/DriveService.h"
#include "services/auth/OAuthError.h"
#include "services/http/HttpError.h"
#include "storage/DocType.h"
#include "storage/FileManagerFactory.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <functional>

namespace orvanta {

namespace {

using services::google::DriveFile;
using services::google::DriveFileList;
using services::google::DriveService;
using services::google::DriveUploadParameters;

constexpr const char* ListFields = "files(id, name, modifiedTime, size, mimeType, parents), nextPageToken";
// "and" binds tighter than "or" in Drive's query language, so without the
// parentheses trashed items shared with the user would be listed too
// (https://developers.google.com/drive/api/guides/search-files).
constexpr const char* RootQuery = "(sharedWithMe or 'root' in parents) and trashed = false";

std::optional<platform::Error> noService()
{
    return services::auth::OAuthError::make(services::auth::OAuthError::NotSignedIn);
}

constexpr std::string_view NativePrefix = "application/vnd.google-apps.";

// Drive refuses a media download of its own document types ("Only files with
// binary content can be downloaded. Use Export with Docs Editors files.",
// https://developers.google.com/drive/api/guides/manage-downloads): one that
// is not exported is not asked for, and the user is told why.
std::optional<platform::Error> notExportable(const std::optional<std::string>& mimeType)
{
    if (!mimeType || !mimeType->starts_with(NativePrefix))
        return std::nullopt;
    const std::string kind = mimeType->substr(NativePrefix.size());
    const std::string text = platform::stringWithTexts(
        platform::localized("This file is a Google Drive %@ (%@), which Google Drive cannot export "
                            "as a document that can be opened here."),
        { kind, *mimeType });
    return platform::Error(services::http::HttpError::StatusDomain, 403, text);
}

}  // namespace

AppFileGoogleDrive::AppFileGoogleDrive(std::vector<std::string> pathIDs, std::vector<std::string> pathNames)
    : pathIDs_(std::move(pathIDs))
    , pathNames_(std::move(pathNames))
{
}

std::shared_ptr<AppFileGoogleDrive> AppFileGoogleDrive::root()
{
    return std::make_shared<AppFileGoogleDrive>(std::vector<std::string> {}, std::vector<std::string> {});
}

AppFileFactory& AppFileGoogleDrive::googleDriveFactory()
{
    static AppFileGoogleDriveFactory factory;
    return factory;
}

std::shared_ptr<AppDelegate> AppFileGoogleDrive::app()
{
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

std::shared_ptr<DriveService> AppFileGoogleDrive::service()
{
    auto delegate = app();
    return delegate ? delegate->googleDriveService() : nullptr;
}

const AppFileGoogleDrive::StringMap& AppFileGoogleDrive::exportMap()
{
    static const StringMap map {
        { "application/vnd.google-apps.document",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "application/vnd.google-apps.spreadsheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "application/vnd.google-apps.presentation",
            "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
    };
    return map;
}

const AppFileGoogleDrive::StringMap& AppFileGoogleDrive::extMap()
{
    static const StringMap map {
        { "doc", "application/msword" },
        { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "docm", "application/vnd.ms-word.document.macroenabled.12" },
        { "dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template" },
        { "dotm", "application/vnd.ms-word.template.macroenabled.12" },
        { "xls", "application/vnd.ms-excel" },
        { "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "xlsm", "application/vnd.ms-excel.sheet.macroenabled.12" },
        { "xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template" },
        { "xltm", "application/vnd.ms-excel.template.macroenabled.12" },
        { "ppt", "application/vnd.ms-powerpoint" },
        { "pps", "application/vnd.ms-powerpoint" },
        { "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
        { "pptm", "application/vnd.ms-powerpoint.presentation.macroenabled.12" },
        { "potx", "application/vnd.openxmlformats-officedocument.presentationml.template" },
        { "potm", "application/vnd.ms-powerpoint.presentation.macroenabled.12" },
        { "ppsx", "application/vnd.openxmlformats-officedocument.presentationml.slideshow" },
        { "ppsm", "application/vnd.ms-powerpoint.slideshow.macroenabled.12" },
        { "pdf", "application/pdf" },
        { "txt", "text/plain" },
        { "csv", "text/csv" },
        { "bmp", "image/bmp" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "png", "image/png" },
        { "tif", "image/tiff" },
        { "tiff", "image/tiff" },
        { "wmf", "windows/metafile" },
        { "emf", "windows/metafile" },
    };
    return map;
}

const AppFileGoogleDrive::TypeMap& AppFileGoogleDrive::typeMap()
{
    static const TypeMap map {
        { "application/msword", DocTypeDoc },
        { "application/vnd.google-apps.document", DocTypeDocx },
        { "application/vnd.ms-excel", DocTypeXls },
        { "application/vnd.google-apps.spreadsheet", DocTypeXlsx },
        { "application/vnd.ms-powerpoint", DocTypePpt },
        { "application/vnd.google-apps.presentation", DocTypePptx },
        { "application/vnd.openxmlformats-officedocument.wordprocessingml.document", DocTypeDocx },
        { "application/vnd.ms-word.document.macroenabled.12", DocTypeDocx },
        { "application/vnd.openxmlformats-officedocument.wordprocessingml.template", DocTypeDocx },
        { "application/vnd.ms-word.template.macroenabled.12", DocTypeDocx },
        { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", DocTypeXlsx },
        { "application/vnd.ms-excel.sheet.macroenabled.12", DocTypeXlsx },
        { "application/vnd.openxmlformats-officedocument.spreadsheetml.template", DocTypeXlsx },
        { "application/vnd.ms-excel.template.macroenabled.12", DocTypeXlsx },
        { "application/vnd.openxmlformats-officedocument.presentationml.presentation", DocTypePptx },
        { "application/vnd.ms-powerpoint.presentation.macroenabled.12", DocTypePptx },
        { "application/vnd.openxmlformats-officedocument.presentationml.template", DocTypePptx },
        { "application/vnd.openxmlformats-officedocument.presentationml.slideshow", DocTypePptx },
        { "application/vnd.ms-powerpoint.slideshow.macroenabled.12", DocTypePptx },
        { "application/pdf", DocTypePdf },
        { "text/csv", DocTypeText },
        { "text/plain", DocTypeText },
        { "image/bmp", DocTypeImage },
        { "image/jpeg", DocTypeImage },
        { "image/gif", DocTypeImage },
        { "image/png", DocTypeImage },
        { "image/tiff", DocTypeImage },
        { "windows/metafile", DocTypeMetafile },
    };
    return map;
}

std::string AppFileGoogleDrive::fileId() const
{
    return pathIDs_.empty() ? std::string() : pathIDs_.back();
}

void AppFileGoogleDrive::enumerateDir(EnumerateCompletion completion)
{
    auto children = std::make_shared<std::vector<AppFileRef>>();
    // The folder's own id goes between the quotes as it is: Drive ids never hold one.
    auto filter = pathIDs_.empty() ? std::string(RootQuery) : "'" + fileId() + "' in parents and trashed = false";
    enumerateWithFilter(filter, children, [children, completion = std::move(completion)](
                                              std::optional<platform::Error> error) {
        completion(std::move(*children), std::move(error));
    });
}

void AppFileGoogleDrive::enumerateWithFilter(const std::string& filter, std::shared_ptr<std::vector<AppFileRef>> array,
    FilterCompletion completion)
{
    auto service = AppFileGoogleDrive::service();
    if (!service) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(noService()); });
        return;
    }
    // The folder is held weakly while the listing runs; without it the items
    // found have no path to hang from, and none are added.
    service->listFiles(filter, ListFields,
        [weak = weak_from_this(), array = std::move(array), completion = std::move(completion)](
            std::optional<DriveFileList> result, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (result && self) {
                for (const auto& file : result->files) {
                    auto ids = self->pathIDs_;
                    ids.push_back(file.id.value_or(""));
                    auto names = self->pathNames_;
                    names.push_back(file.name.value_or(""));
                    auto child = std::make_shared<AppFileGoogleDrive>(std::move(ids), std::move(names));
                    child->isDir_ = file.mimeType == FolderMimeType;
                    child->fileSize_ = file.size.value_or(0);
                    child->modDate_ = file.modifiedTime;
                    child->mimeType_ = file.mimeType;
                    array->push_back(std::move(child));
                }
            }
            completion(std::move(error));
        });
}

AppFileRef AppFileGoogleDrive::childWithName(const std::string& name)
{
    auto ids = pathIDs_;
    ids.push_back(InvalidId);
    auto names = pathNames_;
    names.push_back(name);
    auto child = std::make_shared<AppFileGoogleDrive>(std::move(ids), std::move(names));
    std::string extension;
    if (auto dot = name.rfind('.'); dot != std::string::npos)
        extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto found = extMap().find(extension);
    child->mimeType_ = found != extMap().end() ? found->second : std::string("text/plain");
    return child;
}

std::optional<std::string> AppFileGoogleDrive::revisionOf(const DriveFile& file)
{
    // Binary content has a head revision (and an MD5); Google's own
    // documents have neither, and their modification time moves with every
    // change of their content.
    if (file.headRevisionId)
        return file.headRevisionId;
    if (file.md5Checksum)
        return file.md5Checksum;
    if (file.modifiedTime)
        return "modified " + std::to_string(file.modifiedTime->secondsSince1970());
    return std::nullopt;
}

void AppFileGoogleDrive::copyToLocalFile(const std::string& localPath, TransferProgress progress)
{
    setLastTransferError(std::nullopt);
    auto exported = mimeType_ ? exportMap().find(*mimeType_) : exportMap().end();
    auto service = AppFileGoogleDrive::service();
    auto refusal = !service ? noService() : exported == exportMap().end() ? notExportable(mimeType_) : std::nullopt;
    if (refusal) {
        setLastTransferError(refusal);
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    const std::optional<std::string> exportType =
        exported != exportMap().end() ? std::optional<std::string>(exported->second) : std::nullopt;
    // What Drive holds is read first: the download must come to its size and
    // checksum, and a later save goes ahead only while Drive still holds it.
    // The object is kept until the content is asked for, so that a caller
    // that lets go of it still gets the file.
    transfers_.add(service->getFile(fileId(), ExpectedFields,
        [self = shared_from_this(), service, localPath, exportType, progress](
            std::optional<DriveFile> file, std::optional<platform::Error> error) {
            if (!file) {
                self->setLastTransferError(error);
                progress(100, TransferStateFailed);
                return;
            }
            self->fetchContent(service, *file, localPath, exportType, progress);
        }));
}

void AppFileGoogleDrive::fetchContent(const std::shared_ptr<DriveService>& service, const DriveFile& file,
    const std::string& localPath, const std::optional<std::string>& exportType, TransferProgress progress)
{
    if (file.size)
        fileSize_ = *file.size;
    // The object is read weakly at each report; the caller's progress block is
    // kept until the transfer ends, so the final report always comes.
    auto report = [weak = weak_from_this(), progress](std::int64_t, std::int64_t received, std::int64_t) {
        auto self = weak.lock();
        progress(transferPercent(received, self ? self->fileSize_ : 0), TransferStateInProgress);
    };
    auto finish = [weak = weak_from_this(), progress, revision = revisionOf(file)](std::optional<platform::Error> error) {
        if (auto self = weak.lock()) {
            self->setLastTransferError(error);
            if (!error)
                self->revision_ = revision;
        }
        progress(100, error ? TransferStateFailed : TransferStateSucceeded);
    };
    if (exportType)
        transfers_.add(service->exportFile(fileId(), *exportType, localPath, std::move(finish), std::move(report)));
    else
        transfers_.add(service->downloadFile(fileId(), localPath, std::move(finish), std::move(report), file));
}

void AppFileGoogleDrive::updateFromLocalFile(const std::string& localPath, TransferProgress progress)
{
    setLastTransferError(std::nullopt);
    auto service = AppFileGoogleDrive::service();
    if (!service) {
        setLastTransferError(noService());
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    auto exported = mimeType_ ? exportMap().find(*mimeType_) : exportMap().end();
    DriveUploadParameters media { localPath,
        exported != exportMap().end() ? exported->second : mimeType_.value_or(std::string()) };
    DriveFile metadata;
    if (fileId() != InvalidId) {
        update(service, media, std::move(progress));
        return;
    }
    const std::string parent = pathIDs_.size() < 2 ? std::string("root") : pathIDs_[pathIDs_.size() - 2];
    metadata.name = pathNames_.empty() ? std::string() : pathNames_.back();
    metadata.parents = { parent };
    // A create of this name here whose outcome is unknown, from this object
    // or another, is sent again with its id.
    if (!pendingId_)
        pendingId_ = service->pendingCreateId(parent, *metadata.name);
    if (pendingId_) {
        create(*pendingId_, metadata, media, std::move(progress));
        return;
    }
    // Drive takes any number of files of one name in a folder: a new file
    // is made only where the name is free, as on the device, so that a copy
    // or Save As never makes a silent twin of a file the user has.
    std::string quoted;
    for (char c : *metadata.name) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    const std::string query = "'" + parent + "' in parents and name = '" + quoted + "' and trashed = false";
    service->listFiles(query, "files(id), nextPageToken",
        [weak = weak_from_this(), service, parent, metadata, media, progress](
            std::optional<DriveFileList> found, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (!self || !found || !found->files.empty()) {
                if (self)
                    self->setLastTransferError(found ? platform::Error::posix(EEXIST) : error);
                progress(100, TransferStateFailed);
                return;
            }
            self->generateIdAndCreate(service, parent, metadata, media, progress);
        });
}

void AppFileGoogleDrive::generateIdAndCreate(const std::shared_ptr<DriveService>& service, const std::string& parent,
    const DriveFile& metadata, const DriveUploadParameters& media, TransferProgress progress)
{
    // The id is kept before the create goes out, so that whatever becomes of
    // the create, the next save sends it with the same id.
    transfers_.add(service->generateIds(1,
        [weak = weak_from_this(), service, parent, metadata, media, progress](
            std::optional<services::google::DriveGeneratedIds> ids, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (!self || !ids) {
                if (self)
                    self->setLastTransferError(error);
                progress(100, TransferStateFailed);
                return;
            }
            self->pendingId_ = ids->ids.front();
            service->setPendingCreateId(parent, *metadata.name, self->pendingId_);
            self->create(*self->pendingId_, metadata, media, progress);
        }));
}

namespace {

// An update of a file Drive no longer has (deleted, or trashed and emptied)
// is told as the file gone from Drive, in Drive's words.
std::optional<platform::Error> updateError(std::optional<platform::Error> error)
{
    if (error && error->domain() == services::http::HttpError::StatusDomain && error->code() == 404)
        return platform::FileError::onService(platform::FileError::GoneFromService, error->localizedDescription());
    return error;
}

}  // namespace

void AppFileGoogleDrive::update(const std::shared_ptr<DriveService>& service, const DriveUploadParameters& media,
    TransferProgress progress)
{
    // Only the content is sent: a name given the file on Drive since it was
    // opened stays.
    auto send = [weak = weak_from_this(), service, media, progress]() {
        auto self = weak.lock();
        if (!self) {
            progress(100, TransferStateFailed);
            return;
        }
        auto finish = [weak, progress](std::optional<DriveFile> file, std::optional<platform::Error> error) {
            error = updateError(std::move(error));
            if (auto self = weak.lock()) {
                self->setLastTransferError(error);
                if (file) {
                    self->revision_ = revisionOf(*file);
                    self->overwriteNext_ = false;
                }
            }
            progress(100, error ? TransferStateFailed : TransferStateSucceeded);
        };
        self->transfers_.add(service->updateFile(self->fileId(), DriveFile {}, media, std::move(finish),
            uploadReport(media.localPath, progress)));
    };
    if (!revision_ || overwriteNext_) {
        send();
        return;
    }
    // Drive takes an update whatever it holds; the revision read when this
    // object last read or wrote the file is compared first, so that a newer
    // one saved by someone else is asked about, never written over.
    transfers_.add(service->getFile(fileId(), ExpectedFields,
        [weak = weak_from_this(), send, progress](std::optional<DriveFile> file, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (self && file && revisionOf(*file) == self->revision_) {
                send();
                return;
            }
            if (self && file) {
                error = platform::FileError::onService(platform::FileError::ChangedOnService,
                    platform::localized("Someone saved a newer version of this file on Google Drive since it was opened here."));
            }
            if (self)
                self->setLastTransferError(updateError(std::move(error)));
            progress(100, TransferStateFailed);
        }));
}

void AppFileGoogleDrive::create(const std::string& id, const DriveFile& metadata, const DriveUploadParameters& media,
    TransferProgress progress)
{
    auto service = AppFileGoogleDrive::service();
    if (!service) {
        setLastTransferError(noService());
        platform::MainQueue::main().async([progress = std::move(progress)] { progress(100, TransferStateFailed); });
        return;
    }
    auto withId = metadata;
    withId.id = id;
    // The new id is written through a weak reference; the final report comes
    // even when the object is gone.
    auto finish = [weak = weak_from_this(), weakService = std::weak_ptr<DriveService>(service), metadata, progress, id](
                      std::optional<DriveFile> file, std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (self)
            self->setLastTransferError(error);
        // Done, the id is used up; refused as unusable (400: not one Drive
        // gave this account, or no longer), it is given up so the next save
        // asks for a fresh one.
        const bool refused = error && error->domain() == services::http::HttpError::StatusDomain && error->code() == 400;
        auto service = weakService.lock();
        if ((!error || refused) && service && service->pendingCreateId(metadata.parents.front(), *metadata.name) == id)
            service->setPendingCreateId(metadata.parents.front(), *metadata.name, std::nullopt);
        if (refused && self && self->pendingId_ == id)
            self->pendingId_.reset();
        if (self && !error && file)
            self->revision_ = revisionOf(*file);
        if (self && !error && file && self->pendingId_ == id && !self->pathIDs_.empty()
            && self->pathIDs_.back() == InvalidId) {
            auto ids = self->pathIDs_;
            ids.back() = file->id.value_or(id);
            self->pathIDs_ = std::move(ids);
            self->pendingId_.reset();
        }
        progress(100, error ? TransferStateFailed : TransferStateSucceeded);
    };
    transfers_.add(service->createFile(
        withId, media, DriveService::UpdatedFields, std::move(finish), uploadReport(media.localPath, progress)));
}

std::function<void(std::int64_t, std::int64_t)> AppFileGoogleDrive::uploadReport(const std::string& localPath, TransferProgress progress)
{
    auto attributes = FileManagerFactory::defaultManager().attributesOfItemAtPath(localPath);
    const std::int64_t size = attributes ? attributes->size : 0;
    return [progress = std::move(progress), size](std::int64_t sent, std::int64_t) {
        progress(transferPercent(sent, size), TransferStateInProgress);
    };
}

void AppFileGoogleDrive::overwriteOnNextCopyIn()
{
    // The next update goes ahead whatever revision Drive holds; a file that
    // went away is put back, as a new file in the same folder.
    overwriteNext_ = true;
    const auto& why = lastTransferError();
    if (why && why->domain() == platform::FileError::Domain && why->code() == platform::FileError::GoneFromService
        && !pathIDs_.empty()) {
        auto ids = pathIDs_;
        ids.back() = InvalidId;
        pathIDs_ = std::move(ids);
        pendingId_.reset();
    }
}

bool AppFileGoogleDrive::canMoveTo(const AppFile& destination) const
{
    auto* other = dynamic_cast<const AppFileGoogleDrive*>(&destination);
    return other && !pathIDs_.empty() && fileId() != InvalidId && !other->pathIDs_.empty();
}

void AppFileGoogleDrive::moveToFile(const AppFileRef& destination, DeleteCompletion completion)
{
    auto target = std::dynamic_pointer_cast<AppFileGoogleDrive>(destination);
    auto service = AppFileGoogleDrive::service();
    if (!target || !service) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    auto parentOf = [](const std::vector<std::string>& ids) {
        return ids.size() < 2 ? std::string("root") : ids[ids.size() - 2];
    };
    const auto folder = parentOf(pathIDs_);
    const auto newFolder = parentOf(target->pathIDs_);
    const auto newName = target->pathNames_.back();
    // The moved file is this one: the destination takes its id and type.
    auto becomeSource = [target, source = std::static_pointer_cast<AppFileGoogleDrive>(copy())]() {
        auto ids = target->pathIDs_;
        ids.back() = source->fileId();
        target->pathIDs_ = std::move(ids);
        target->isDir_ = source->isDir_;
        target->fileSize_ = source->fileSize_;
        target->modDate_ = source->modDate_;
        target->mimeType_ = source->mimeType_;
        target->revision_ = source->revision_;
        target->pendingId_.reset();
    };
    if (folder == newFolder && pathNames_.back() == newName) {
        // The same name in the same folder: nothing to do, and nothing asked.
        becomeSource();
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(true); });
        return;
    }
    service->renameFile(fileId(), newName, folder, newFolder,
        [weak = weak_from_this(), target, becomeSource, completion = std::move(completion)](
            std::optional<DriveFile> file, std::optional<platform::Error> error) {
            if (file) {
                becomeSource();
                // Drive's answer tells what it holds after the rename.
                if (target->revision_ && revisionOf(*file))
                    target->revision_ = revisionOf(*file);
            } else if (auto self = weak.lock()) {
                self->setLastTransferError(error);
            }
            completion(file.has_value());
        });
}

void AppFileGoogleDrive::deleteFileOnCompletion(DeleteCompletion completion)
{
    auto service = AppFileGoogleDrive::service();
    if (!service) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(false); });
        return;
    }
    setLastTransferError(std::nullopt);
    service->deleteFile(fileId(), [weak = weak_from_this(), completion = std::move(completion)](
                                      std::optional<platform::Error> error) {
        if (auto self = weak.lock())
            self->setLastTransferError(error);
        completion(!error);
    });
}

std::optional<std::string> AppFileGoogleDrive::displayPath() const
{
    std::string path = "GoogleDrive";
    for (const auto& name : pathNames_)
        path += "/" + name;
    return path;
}

std::string AppFileGoogleDrive::workingCopyName() const
{
    auto path = *displayPath();
    if (!mimeType_ || pathNames_.empty())
        return path;
    auto exported = exportMap().find(*mimeType_);
    const std::string type = exported != exportMap().end() ? exported->second : *mimeType_;
    const auto& name = pathNames_.back();
    std::string extension;
    if (auto dot = name.rfind('.'); dot != std::string::npos)
        extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (auto found = extMap().find(extension); found != extMap().end() && found->second == type)
        return path;
    // The first extension of the type in this order: the usual one where a
    // type has several.
    static const char* const preferred[] = { "docx", "xlsx", "pptx", "doc", "xls", "ppt", "pdf", "txt", "csv", "png",
        "jpg", "gif", "bmp", "tiff", "wmf", "docm", "dotx", "dotm", "xlsm", "xltx", "xltm", "pptm", "potx", "ppsx",
        "ppsm" };
    for (const char* candidate : preferred) {
        if (extMap().at(candidate) == type)
            return path + "." + candidate;
    }
    return path;
}

int AppFileGoogleDrive::docType() const
{
    if (!mimeType_)
        return DocTypeUnknown;
    auto found = typeMap().find(*mimeType_);
    return found != typeMap().end() ? found->second : DocTypeUnknown;
}

AppFileRef AppFileGoogleDrive::parentDir() const
{
    if (pathIDs_.empty())
        return nullptr;
    auto ids = std::vector<std::string>(pathIDs_.begin(), pathIDs_.end() - 1);
    auto names = pathNames_;
    if (!names.empty())
        names.pop_back();
    return std::make_shared<AppFileGoogleDrive>(std::move(ids), std::move(names));
}

bool AppFileGoogleDrive::isEqual(const AppFile& other) const
{
    if (other.type() != type())
        return false;
    auto* drive = dynamic_cast<const AppFileGoogleDrive*>(&other);
    return drive && drive->pathIDs_ == pathIDs_;
}

std::size_t AppFileGoogleDrive::hash() const
{
    std::size_t seed = pathIDs_.size();
    for (const auto& id : pathIDs_)
        seed ^= std::hash<std::string> {}(id) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

AppFileRef AppFileGoogleDrive::copy() const
{
    auto twin = std::make_shared<AppFileGoogleDrive>(pathIDs_, pathNames_);
    twin->isDir_ = isDir_;
    twin->fileSize_ = fileSize_;
    twin->modDate_ = modDate_;
    twin->mimeType_ = mimeType_;
    twin->pendingId_ = pendingId_;
    twin->revision_ = revision_;
    return twin;
}

std::string AppFileGoogleDrive::description() const
{
    return "<" + className() + ": " + displayPath().value_or("") + " id:" + (pathIDs_.empty() ? "root" : fileId())
        + ">";
}

void AppFileGoogleDrive::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStrings("PathIDsKey", pathIDs_);
    coder.encodeStrings("PathNamesKey", pathNames_);
    coder.encodeBool("IsDirKey", isDir_);
    coder.encodeInt64("FileSizeKey", fileSize_);
    coder.encodeDate("ModDateKey", modDate_);
    coder.encodeString("MimeTypeKey", mimeType_);
    // A create that may have been carried out keeps its id across launches.
    if (pendingId_)
        coder.encodeString("PendingIdKey", pendingId_);
    // A document reopened after a relaunch still guards against a newer
    // version saved by someone else.
    if (revision_)
        coder.encodeString("RevisionKey", revision_);
}

std::shared_ptr<AppFileGoogleDrive> AppFileGoogleDrive::decode(platform::KeyedUnarchiver& coder)
{
    auto ids = coder.decodeStrings("PathIDsKey");
    auto names = coder.decodeStrings("PathNamesKey");
    bool isDir = coder.decodeBool("IsDirKey");
    auto size = coder.decodeInt64("FileSizeKey");
    auto date = coder.decodeDate("ModDateKey");
    auto mimeType = coder.decodeString("MimeTypeKey");
    auto pendingId = coder.decodeString("PendingIdKey");
    auto revision = coder.decodeString("RevisionKey");
    if (!ids)
        return nullptr;
    auto file = std::make_shared<AppFileGoogleDrive>(std::move(*ids), names.value_or(std::vector<std::string> {}));
    file->isDir_ = isDir;
    file->fileSize_ = size;
    file->modDate_ = date;
    file->mimeType_ = std::move(mimeType);
    file->pendingId_ = std::move(pendingId);
    file->revision_ = std::move(revision);
    return file;
}

}  // namespace orvanta
