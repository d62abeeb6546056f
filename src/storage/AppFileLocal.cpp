#include "storage/AppFileLocal.h"

#include "storage/AppFileLocalFactory.h"
#include "storage/FileManagerFactory.h"

#include "platform/base/Bookmark.h"
#include "platform/base/Bundle.h"
#include "platform/base/Directories.h"
#include "platform/base/FailureReason.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "services/HexDigest.h"
#include "vexo/VEXODoc.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

platform::FileManager& files()
{
    return FileManagerFactory::defaultManager();
}

// Resolving the symbolic links of a path costs system calls for every one of
// its components, and a listing needs it for every child of one folder. So the
// folders resolved since the last listing began are remembered (a few, most
// recent first), and a path whose last component is no link is resolved as its
// folder's resolution followed by its name.
class FolderResolutions {
public:
    static FolderResolutions& shared()
    {
        static FolderResolutions resolutions;
        return resolutions;
    }

    void forget()
    {
        std::lock_guard lock(mutex_);
        folders_.clear();
    }

    std::string resolvedFolder(const std::string& folder)
    {
        {
            std::lock_guard lock(mutex_);
            auto found = std::find_if(folders_.begin(), folders_.end(), [&](const auto& entry) { return entry.first == folder; });
            if (found != folders_.end()) {
                std::rotate(folders_.begin(), found, found + 1);
                return folders_.front().second;
            }
        }
        auto resolved = platform::Url::fileURLWithPath(folder).resolvingSymlinksInPath().path();
        std::lock_guard lock(mutex_);
        folders_.insert(folders_.begin(), { folder, resolved });
        if (folders_.size() > Kept)
            folders_.pop_back();
        return resolved;
    }

    // The path with its folder's links resolved; its last component stays as
    // it is, so that a link names itself.
    static std::string folderResolvedPath(const std::string& path)
    {
        auto name = platform::Path::lastPathComponent(path);
        if (!platform::Path::isPlainName(name))
            return platform::Url::fileURLWithPath(path).resolvingSymlinksInPath().path();
        return platform::Path::appendingPathComponent(
            shared().resolvedFolder(platform::Path::deletingLastPathComponent(path)), name);
    }

    std::string resolvedPath(const platform::Url& url)
    {
        const auto& path = url.path();
        auto name = platform::Path::lastPathComponent(path);
        struct stat info;
        bool plainName = !name.empty() && name != "." && name != ".." && name != "/";
        if (!plainName || (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)))
            return url.resolvingSymlinksInPath().path();
        return platform::Path::appendingPathComponent(resolvedFolder(platform::Path::deletingLastPathComponent(path)), name);
    }

private:
    static constexpr std::size_t Kept = 8;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> folders_;
};

platform::Error notWritable()
{
    return platform::FileError::make(platform::FileError::ReadOnlyFile);
}

void reportTransfer(TransferProgress progress, bool ok)
{
    platform::MainQueue::main().async([progress = std::move(progress), ok] {
        progress(100, ok ? TransferStateSucceeded : TransferStateFailed);
    });
}

}  // namespace

AppFileLocal::AppFileLocal(std::optional<platform::Url> url, bool isReadonly, bool isTemporary)
    : url_(std::move(url))
    , isReadonly_(isReadonly)
    , isTemporary_(isTemporary)
{
    // One URL for every way to the file, however its folders are reached.
    if (url_ && url_->isFileURL() && url_->host().empty())
        url_ = platform::Url::fileURLWithPath(FolderResolutions::folderResolvedPath(url_->path()));
}

AppFileLocal::AppFileLocal(FolderResolved, platform::Url url, bool isReadonly, bool isTemporary)
    : url_(std::move(url))
    , isReadonly_(isReadonly)
    , isTemporary_(isTemporary)
{
}

std::shared_ptr<AppFileLocal> AppFileLocal::documentFilePath(const std::string& relativePath)
{
    auto path = platform::Path::appendingPathComponent(documentsPath(), relativePath);
    return std::make_shared<AppFileLocal>(platform::Url::fileURLWithPath(path), false, false);
}

std::shared_ptr<AppFileLocal> AppFileLocal::openInFilePath(const platform::Url& url)
{
    return std::make_shared<AppFileLocal>(url, true, true);
}

std::shared_ptr<AppFileLocal> AppFileLocal::templateFilePath(const std::string& fileName)
{
    auto url = platform::Bundle::mainBundle().urlForResource(
        platform::Path::deletingPathExtension(fileName), platform::Path::pathExtension(fileName));
    return std::make_shared<AppFileLocal>(url, true, false);
}

std::string AppFileLocal::documentsPath()
{
    return platform::Directories::documents();
}

std::string AppFileLocal::dropOffPath()
{
    return platform::Path::appendingPathComponent(documentsPath(), "Inbox");
}

AppFileFactory& AppFileLocal::localFactory()
{
    static AppFileLocalFactory factory;
    return factory;
}

std::optional<std::string> AppFileLocal::relativePath() const
{
    if (!url_)
        return std::nullopt;
    // The URL's folder is resolved already, and a link inside Documents is an
    // item of Documents wherever it points.
    std::string path = url_->path();
    std::string base = FolderResolutions::shared().resolvedFolder(documentsPath());
    if (path == FolderResolutions::folderResolvedPath(documentsPath()))
        return std::string();
    if (path.compare(0, base.size(), base) != 0)
        return std::nullopt;
    // The match must end at a folder boundary: "Documents2" is not inside "Documents".
    if (path.size() > base.size() && path[base.size()] != '/' && base != "/")
        return std::nullopt;
    std::string rest = path.substr(base.size());
    rest.erase(0, rest.find_first_not_of('/') == std::string::npos ? rest.size() : rest.find_first_not_of('/'));
    return rest;
}

std::optional<platform::FileAttributes> AppFileLocal::attributes() const
{
    if (!url_)
        return std::nullopt;
    return files().attributesOfItemAtPath(url_->path());
}

std::optional<platform::FileAttributes> AppFileLocal::contentAttributes() const
{
    if (!url_)
        return std::nullopt;
    return files().attributesOfItemAtPath(url_->path(), platform::FileManager::FollowLinks::Yes);
}

std::string AppFileLocal::contentPath() const
{
    // The folder is resolved already; only the item itself may be a link.
    return FolderResolutions::shared().resolvedPath(*url_);
}

bool AppFileLocal::copyToFile(const AppFileLocal& destination) const
{
    if (!url_ || !destination.url_)
        return false;
    return files().copyItemAtPath(url_->path(), destination.url_->path());
}

bool AppFileLocal::moveToFile(const AppFileLocal& destination) const
{
    if (!url_ || !destination.url_ || isReadonly_)
        return false;
    return files().moveItemAtPath(url_->path(), destination.url_->path());
}

bool AppFileLocal::isDropOffCopy() const
{
    if (!isTemporary_ || !url_)
        return false;
    // The folder is resolved, not the file: a link dropped off is removed itself,
    // never the file it points to.
    auto folder = url_->deletingLastPathComponent().resolvingSymlinksInPath();
    return folder == platform::Url::fileURLWithPath(dropOffPath()).resolvingSymlinksInPath();
}

void AppFileLocal::removeDropOffCopy() const
{
    if (isDropOffCopy() && files().fileExistsAtPath(url_->path()))
        files().removeItemAtPath(url_->path());
}

void AppFileLocal::enumerateDir(EnumerateCompletion completion)
{
    // Links may have changed since the last listing.
    FolderResolutions::shared().forget();
    auto rel = relativePath();
    if (!rel) {
        platform::MainQueue::main().async(
            [completion = std::move(completion)]() mutable { completion({}, std::nullopt); });
        return;
    }
    // The children are made from this folder's place in Documents once, not
    // each from Documents again: a folder may hold tens of thousands. Reading
    // them and what each is takes a while for so many, so it runs on a thread
    // of its own and the window goes on meanwhile; only the system calls that
    // keep no state of the file manager's are made there.
    std::string folder = FolderResolutions::shared().resolvedFolder(
        platform::Path::appendingPathComponent(documentsPath(), *rel));
    // A queue stepped by hand (tests) sees the listing as a thread-less
    // program would: done before its completion is due.
    bool threaded = platform::MainQueue::main().clockMode() == platform::MainQueue::ClockMode::Real;
    auto list = [listed = url_->path(), folder, top = rel->empty(), threaded, completion = std::move(completion)]() mutable {
        std::vector<AppFileRef> children;
        auto names = files().contentsOfDirectoryAtPath(listed);
        for (const auto& name : names.value_or(std::vector<std::string> {})) {
            // Only the two drop-off folders at the top of Documents are hidden.
            if (top && (name == "Inbox" || name == "PrivateInbox"))
                continue;
            std::string childPath = platform::Path::appendingPathComponent(folder, name);
            auto content = files().attributesOfItemAtPath(childPath, platform::FileManager::FollowLinks::Yes);
            if (!content)
                continue;
            auto item = files().attributesOfItemAtPath(childPath);
            auto child = std::shared_ptr<AppFileLocal>(
                new AppFileLocal(FolderResolved {}, platform::Url::fileURLWithPath(childPath), false, false));
            child->listedDetails_ = ListedDetails { item && item->type == platform::FileAttributes::Type::Directory,
                content->modificationDate, content->size };
            children.push_back(std::move(child));
        }
        platform::MainQueue::main().post(
            [completion = std::move(completion), children = std::move(children), threaded]() mutable {
                if (threaded)
                    platform::MainQueue::main().endExternalWork();
                completion(std::move(children), std::nullopt);
            });
    };
    if (!threaded) {
        list();
        return;
    }
    // Automation waits for it as for any work in flight.
    platform::MainQueue::main().beginExternalWork();
    std::thread(std::move(list)).detach();
}

AppFileRef AppFileLocal::childWithName(const std::string& name)
{
    auto rel = relativePath();
    if (!rel || !platform::Path::isPlainName(name))
        return std::make_shared<AppFileLocal>(std::nullopt, false, false);
    return documentFilePath(platform::Path::appendingPathComponent(*rel, name));
}

void AppFileLocal::updateFromLocalFile(const std::string& localPath, TransferProgress progress)
{
    setLastTransferError(std::nullopt);
    std::optional<platform::Error> refusal;
    if (!url_ || isReadonly_)
        refusal = notWritable();
    else
        // A read-only file is the user's word that it is not to be changed,
        // though its folder would let a new file take its place.
        refusal = files().refusalToWriteFileAtPath(contentPath());
    bool ok = !refusal && files().replaceItemAtPathWithCopyOf(contentPath(), localPath);
    if (!ok)
        setLastTransferError(refusal ? *refusal : files().lastError());
    reportTransfer(std::move(progress), ok);
}

void AppFileLocal::copyToLocalFile(const std::string& localPath, TransferProgress progress)
{
    setLastTransferError(std::nullopt);
    bool ok = url_ && files().copyItemAtPath(contentPath(), localPath);
    if (!ok)
        setLastTransferError(url_ ? files().lastError() : platform::Error::posix(ENOENT));
    // A handed-in file leaves its drop-off place once it is safely copied; after a
    // failed copy it stays, since it is the only copy the application holds.
    if (ok)
        removeDropOffCopy();
    reportTransfer(std::move(progress), ok);
}

void AppFileLocal::deleteFileOnCompletion(DeleteCompletion completion)
{
    setLastTransferError(std::nullopt);
    bool ok = url_ && !isReadonly_ && files().removeItemAtPath(url_->path());
    if (!ok)
        setLastTransferError(url_ && !isReadonly_ ? files().lastError() : notWritable());
    platform::MainQueue::main().async([completion = std::move(completion), ok] { completion(ok); });
}

std::optional<std::string> AppFileLocal::contentStamp() const
{
    auto attrs = url_ ? contentAttributes() : std::nullopt;
    if (!attrs)
        return std::nullopt;
    std::string stamp = std::to_string(attrs->inode) + ":" + std::to_string(attrs->size) + ":"
        + std::to_string(attrs->modificationNanoseconds);
    // Another program may write the same number of bytes in place and set the
    // time back; only the bytes themselves tell.
    if (attrs->type == platform::FileAttributes::Type::Regular) {
        if (auto digest = services::hexDigestOfFile(contentPath(), EVP_sha256()))
            stamp += ":" + *digest;
    }
    return stamp;
}

bool AppFileLocal::sameContentStamp(const std::string& kept, const std::string& now)
{
    auto parts = [](const std::string& stamp) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t colon; (colon = stamp.find(':', start)) != std::string::npos; start = colon + 1)
            fields.push_back(stamp.substr(start, colon - start));
        fields.push_back(stamp.substr(start));
        return fields;
    };
    auto a = parts(kept);
    auto b = parts(now);
    if (a.size() < 3 || b.size() < 3)
        return kept == now;
    if (!std::equal(a.begin(), a.begin() + 3, b.begin()))
        return false;
    return a.size() < 4 || b.size() < 4 || a[3] == b[3];
}

std::optional<std::string> AppFileLocal::displayPath() const
{
    if (!url_)
        return std::nullopt;
    // The Documents folder goes by the one name the user reads for it
    // everywhere: the storage place's own, "Device Files".
    if (auto rel = relativePath())
        return platform::Path::appendingPathComponent(platform::localized("Device Files"), *rel);
    return platform::Path::lastPathComponent(url_->path());
}

int AppFileLocal::docType() const
{
    return vexo::VEXODoc::docTypeFromFileExtension(url_ ? url_->path() : std::string());
}

bool AppFileLocal::exists() const
{
    return url_ && files().fileExistsAtPath(url_->path());
}

bool AppFileLocal::isDir() const
{
    auto attrs = attributes();
    return attrs && attrs->type == platform::FileAttributes::Type::Directory;
}

std::int64_t AppFileLocal::fileSize() const
{
    auto attrs = contentAttributes();
    return attrs ? attrs->size : 0;
}

std::optional<platform::Date> AppFileLocal::modDate() const
{
    auto attrs = contentAttributes();
    if (!attrs)
        return std::nullopt;
    return attrs->modificationDate;
}

AppFileRef AppFileLocal::parentDir() const
{
    auto rel = relativePath();
    if (!rel || rel->empty())
        return nullptr;
    return documentFilePath(platform::Path::deletingLastPathComponent(*rel));
}

bool AppFileLocal::isEqual(const AppFile& other) const
{
    if (other.type() != type())
        return false;
    auto* local = dynamic_cast<const AppFileLocal*>(&other);
    return local && local->url_ == url_ && local->isReadonly_ == isReadonly_ && local->isTemporary_ == isTemporary_;
}

std::size_t AppFileLocal::hash() const
{
    return url_ ? std::hash<platform::Url> {}(*url_) : 0;
}

AppFileRef AppFileLocal::copy() const
{
    return std::make_shared<AppFileLocal>(url_, isReadonly_, isTemporary_);
}

std::string AppFileLocal::description() const
{
    return "<" + className() + ": " + (url_ ? url_->absoluteString() : std::string("(null)")) + " flags:"
        + (isReadonly_ ? " readonly" : "") + (isTemporary_ ? " temporary" : "") + ">";
}

void AppFileLocal::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (url_) {
        if (auto bookmark = platform::Bookmark::dataForURL(*url_))
            coder.encodeData("URLBookmarkKey", *bookmark);
        coder.encodeString("URLKey", url_->absoluteString());
    }
    coder.encodeBool("ReadonlyKey", isReadonly_);
    coder.encodeBool("TemporaryKey", isTemporary_);
}

std::shared_ptr<AppFileLocal> AppFileLocal::decode(platform::KeyedUnarchiver& coder)
{
    std::optional<platform::Url> url;
    if (auto bookmark = coder.decodeData("URLBookmarkKey")) {
        url = platform::Bookmark::resolve(*bookmark);
    }
    std::optional<platform::Url> named;
    if (auto text = coder.decodeString("URLKey")) {
        auto parsed = platform::Url::parse(*text);
        if (parsed && parsed->isFileURL())
            named = parsed;
    }
    if (!url)
        url = named;
    bool readonly = coder.decodeBool("ReadonlyKey");
    bool temporary = coder.decodeBool("TemporaryKey");
    if (!url)
        return nullptr;
    auto file = std::make_shared<AppFileLocal>(url, readonly, temporary);
    if (named) {
        auto archived = std::make_shared<AppFileLocal>(named, readonly, temporary);
        if (archived->url_ != file->url_)
            file->archivedUrl_ = archived->url_;
    }
    return file;
}

}  // namespace orvanta
