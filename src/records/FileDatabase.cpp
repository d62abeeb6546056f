#include "records/FileDatabase.h"

#include "records/AppFileState.h"
#include "storage/FileManagerFactory.h"

#include "platform/base/Date.h"
#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"
#include "platform/base/MainQueue.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace orvanta {

namespace {

platform::FileManager& files()
{
    return FileManagerFactory::defaultManager();
}

std::shared_ptr<FileDatabase>& sharedInstance()
{
    static std::shared_ptr<FileDatabase> instance;
    return instance;
}

platform::OnceGuard& sharedGuard()
{
    static platform::OnceGuard guard;
    return guard;
}

// The folder is a real one, not a link that could lead anywhere.
bool isOwnFolder(const std::string& folder)
{
    auto attributes = files().attributesOfItemAtPath(folder);
    return attributes && attributes->isDirectory();
}

void deleteUnnamedEntries(const std::string& folder, const std::set<std::string>& keep)
{
    if (!isOwnFolder(folder))
        return;
    for (const auto& name : files().contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string> {})) {
        if (!keep.count(name))
            files().removeItemAtPath(platform::Path::appendingPathComponent(folder, name));
    }
}

// Local date and time for a file name, such as "2026-12-12-193005".
std::string fileNameStamp(const platform::Date& date)
{
    std::time_t seconds = std::time_t(date.secondsSince1970());
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    return text;
}

// stem + tail, the stem shortened so that the name fits in limit bytes; the
// tail (number and extension) is cut only when it alone is too long. A cut
// never splits a UTF-8 character.
std::string fittedName(std::string stem, std::string tail, std::size_t limit)
{
    auto cut = [](std::string& text, std::size_t size) {
        while (size > 0 && size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
        text.resize(std::min(size, text.size()));
    };
    if (tail.size() > limit) {
        stem.clear();
        cut(tail, limit);
    } else if (stem.size() + tail.size() > limit) {
        cut(stem, limit - tail.size());
    }
    return stem + tail;
}

// The path, or the path with "-1", "-2", ... added when something is there.
std::string unusedPath(const std::string& path)
{
    std::string candidate = path;
    for (int n = 1; files().attributesOfItemAtPath(candidate); ++n)
        candidate = path + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

std::shared_ptr<FileDatabase> FileDatabase::sharedFileDatabase()
{
    sharedGuard().callOnce([] {
        auto database = std::make_shared<FileDatabase>();
        database->restore();
        sharedInstance() = database;
    });
    return sharedInstance();
}

void FileDatabase::resetSharedForTesting()
{
    sharedInstance().reset();
    sharedGuard().rearm();
}

std::string FileDatabase::databasePath()
{
    return platform::Path::appendingPathComponent(platform::Directories::applicationSupport(), "fileDatabase");
}

std::string FileDatabase::dictionaryFile()
{
    return platform::Path::appendingPathComponent(databasePath(), "dictionary");
}

std::string FileDatabase::filesDir()
{
    return platform::Path::appendingPathComponent(databasePath(), "files");
}

std::string FileDatabase::thumbsDir()
{
    return platform::Path::appendingPathComponent(databasePath(), "thumbs");
}

std::string FileDatabase::documentsPath()
{
    return platform::Directories::documents();
}

FileDatabase::FileDatabase() = default;

void FileDatabase::restore()
{
    for (const auto& folder : { filesDir(), thumbsDir() }) {
        if (!files().fileExistsAtPath(folder))
            files().createDirectoryAtPath(folder, true);
    }

    Dictionary restored;
    std::set<std::string> internal;
    std::set<std::string> thumbs;
    for (const auto& record : archivedRecords()) {
        const auto& user = record->relativeUserPath();
        bool keep = user->type() != AppFileTypeLocal || user->exists() || record->isActive();
        if (!keep)
            continue;
        record->setDatabase(shared_from_this());
        restored.erase(user);
        restored.emplace(user->copy(), record);
        internal.insert(record->relativeInternalPath());
        thumbs.insert(record->thumbnailPath());
    }
    dictionary_ = std::move(restored);
    deleteUnnamedEntries(thumbsDir(), thumbs);
    deleteUnnamedEntries(filesDir(), internal);
}

std::vector<std::shared_ptr<AppFileState>> FileDatabase::archivedRecords() const
{
    std::vector<std::shared_ptr<AppFileState>> records;
    if (!files().fileExistsAtPath(dictionaryFile()))
        return records;
    AppFileState::registerArchiveClasses();
    auto objects = platform::KeyedArchive::readRootArray(dictionaryFile());
    if (!objects) {
        setAsideUnreadableArchive();
        return records;
    }
    for (const auto& object : *objects) {
        auto record = std::dynamic_pointer_cast<AppFileState>(object);
        // A name that leads out of its folder would have the record read, write
        // and delete there.
        if (record && platform::Path::isPlainName(record->relativeInternalPath())
            && platform::Path::isPlainName(record->thumbnailPath()))
            records.push_back(std::move(record));
    }
    return records;
}

void FileDatabase::setAsideUnreadableArchive() const
{
    std::string stamp = fileNameStamp(platform::Date::now());
    std::string archive = unusedPath(dictionaryFile() + "-unreadable-" + stamp);
    files().moveItemAtPath(dictionaryFile(), archive);
    std::string recovered = unusedPath(platform::Path::appendingPathComponent(databasePath(), "recovered-" + stamp));
    std::vector<std::string> names;
    if (isOwnFolder(filesDir()))
        names = files().contentsOfDirectoryAtPath(filesDir()).value_or(std::vector<std::string> {});
    if (!names.empty() && files().createDirectoryAtPath(recovered, true)) {
        for (const auto& name : names) {
            files().moveItemAtPath(platform::Path::appendingPathComponent(filesDir(), name),
                platform::Path::appendingPathComponent(recovered, name));
        }
        std::fprintf(stderr, "orvanta: the file database could not be read; it is kept as %s and its working copies are in %s\n",
            archive.c_str(), recovered.c_str());
    } else {
        std::fprintf(stderr, "orvanta: the file database could not be read; it is kept as %s\n", archive.c_str());
    }
}

void FileDatabase::save() const
{
    std::vector<std::shared_ptr<platform::Archivable>> records;
    for (const auto& [file, record] : dictionary_)
        records.push_back(record);
    files().createFileAtPath(dictionaryFile(), platform::KeyedArchiver::archivedDataWithRootArray(records));
}

std::set<std::string> FileDatabase::internalNames() const
{
    std::set<std::string> names;
    for (const auto& [file, record] : dictionary_)
        names.insert(record->relativeInternalPath());
    return names;
}

std::set<std::string> FileDatabase::thumbnailNames() const
{
    std::set<std::string> names;
    for (const auto& [file, record] : dictionary_)
        names.insert(record->thumbnailPath());
    return names;
}

std::string FileDatabase::fileBasedOn(const std::string& name, const std::set<std::string>& taken) const
{
    std::string component = platform::Path::lastPathComponent(name);
    std::string base = platform::Path::deletingPathExtension(component);
    std::string extension = platform::Path::pathExtension(component);
    std::string folder = filesDir();
    std::size_t limit = files().maximumNameLength(folder);
    for (long n = 0;; ++n) {
        std::string candidate = fittedName(base, std::to_string(n) + "." + extension, limit);
        if (!taken.count(candidate) && !files().fileExistsAtPath(platform::Path::appendingPathComponent(folder, candidate)))
            return candidate;
    }
}

std::shared_ptr<AppFileState> FileDatabase::stateForPath(const AppFileRef& file)
{
    std::shared_ptr<AppFileState> record;
    auto found = dictionary_.find(file);
    if (found != dictionary_.end()) {
        record = found->second;
        record->setRelativeUserPath(file);
        if (!files().fileExistsAtPath(record->absoluteInternalPath())) {
            record->setRelativeInternalPath(fileBasedOn(file->displayPath().value_or(""), internalNames()));
            record->setRequiresCopyBack(false);
        }
    } else {
        std::string internalName = fileBasedOn(file->displayPath().value_or(""), internalNames());
        std::string thumbName = fileBasedOn("thumb.png", thumbnailNames());
        record = std::make_shared<AppFileState>(weak_from_this(), file, internalName, thumbName);
        files().removeItemAtPath(record->absoluteInternalPath());
        files().removeItemAtPath(platform::Path::appendingPathComponent(thumbsDir(), thumbName));
        dictionary_.emplace(file->copy(), record);
    }
    record->setAccessTime(platform::Date::now());
    record->setSafeToLoad(false);
    save();
    return record;
}

std::vector<std::shared_ptr<AppFileState>> FileDatabase::activeFiles() const
{
    std::vector<std::shared_ptr<AppFileState>> active;
    for (const auto& [file, record] : dictionary_) {
        if (record->isActive())
            active.push_back(record);
    }
    return active;
}

std::vector<std::shared_ptr<AppFileState>> FileDatabase::recentFiles() const
{
    std::vector<std::shared_ptr<AppFileState>> recent;
    for (const auto& [file, record] : dictionary_)
        recent.push_back(record);
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) {
        return a->accessTime().value_or(platform::Date()) > b->accessTime().value_or(platform::Date());
    });
    return recent;
}

std::string FileDatabase::freshInternalPathBasedOn(const std::string& name) const
{
    return platform::Path::appendingPathComponent(filesDir(), fileBasedOn(name, internalNames()));
}

std::string FileDatabase::description() const
{
    std::string text = "<FileDatabase: dictionary={";
    for (const auto& [file, record] : dictionary_)
        text += "\n    " + file->description() + " = " + record->description() + ";";
    return text + "\n}>";
}

}  // namespace orvanta
