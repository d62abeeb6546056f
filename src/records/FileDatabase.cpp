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

void deleteUnnamedEntries(const std::string& folder, const std::set<std::string>& keep)
{
    for (const auto& name : files().contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string> {})) {
        if (!keep.count(name))
            files().removeItemAtPath(platform::Path::appendingPathComponent(folder, name));
    }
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
    if (files().fileExistsAtPath(dictionaryFile())) {
        AppFileState::registerArchiveClasses();
        auto objects = platform::KeyedArchive::readRootArray(dictionaryFile());
        for (const auto& object : objects.value_or(std::vector<std::shared_ptr<platform::Archivable>> {})) {
            auto record = std::dynamic_pointer_cast<AppFileState>(object);
            if (!record)
                continue;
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
    }
    dictionary_ = std::move(restored);
    deleteUnnamedEntries(thumbsDir(), thumbs);
    deleteUnnamedEntries(filesDir(), internal);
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
    for (long n = 0;; ++n) {
        std::string candidate = base + std::to_string(n) + "." + extension;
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
