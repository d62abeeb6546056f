/*
 * Keeps the process-wide set of file records: each user file maps to a record whose working copy
 * sits in the files folder and whose thumbnail sits in the thumbs folder, and the whole map is
 * archived in the dictionary file. The shared instance is made once through a guard, and making it
 * runs restore. restore creates and restricts the folders, reads the archive, returns collided
 * records to their own names and drops records of vanished local files. It then deletes stray
 * thumbnails and moves stray working copies aside. stateForPath finds or creates a record, picks
 * unused names with fileBasedOn, and saves the archive on every lookup; problems reach the user
 * through tell, which queues an alert on the main queue.
 */
#include "records/FileDatabase.h"

#include "records/AppFileState.h"
#include "storage/AppFileLocal.h"
#include "storage/FileManagerFactory.h"

#include "platform/base/Date.h"
#include "platform/base/Directories.h"
#include "platform/base/FailureReason.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

namespace orvanta {

namespace {

// Every file-system call in this file goes through this one accessor.
platform::FileManager& files()
{
    return FileManagerFactory::defaultManager();
}

std::shared_ptr<FileDatabase>& sharedInstance()
{
    // Empty until the first sharedFileDatabase call, and empty again after resetSharedForTesting.
    static std::shared_ptr<FileDatabase> instance;
    return instance;
}

platform::OnceGuard& sharedGuard()
{
    // Guards the one-time creation in sharedFileDatabase; rearm lets that creation run again after
    // a reset.
    static platform::OnceGuard guard;
    return guard;
}

// The folder is a real one, not a link that could lead anywhere.
bool isOwnFolder(const std::string& folder)
{
    // A missing path fails the same way as anything that is not a directory, so callers treat both
    // as a folder with no entries.
    auto attributes = files().attributesOfItemAtPath(folder);
    return attributes && attributes->isDirectory();
}

// Lists the names in folder that are not in named. A missing folder, one that is not a directory,
// or an unreadable listing gives an empty list through value_or.
std::vector<std::string> unnamedEntries(const std::string& folder, const std::set<std::string>& named)
{
    std::vector<std::string> unnamed;
    if (!isOwnFolder(folder))
        return unnamed;
    for (auto& name : files().contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string> {})) {
        if (!named.count(name))
            unnamed.push_back(std::move(name));
    }
    return unnamed;
}

// What the office leaves beside a document it has open, and its own unnamed
// temporary files: a lock file ".~lock.<name>#" and "lu<letters>.tmp". They
// hold nothing of a document and go.
bool isOfficeScratch(const std::string& name)
{
    // Example: ".~lock.report.odt#" passes the first test and "lu12ab.tmp" passes the second;
    // "lu.tmp" is exactly six bytes and so is not scratch.
    if (name.starts_with(".~lock.") && name.ends_with("#"))
        return true;
    return name.size() > 6 && name.starts_with("lu") && name.ends_with(".tmp");
}

// Local date and time for a file name, such as "2026-12-12-193005".
std::string fileNameStamp(const platform::Date& date)
{
    // The conversion keeps whole seconds only; any fraction is dropped.
    std::time_t seconds = std::time_t(date.secondsSince1970());
    std::tm local {};
    // localtime_r writes into the caller's struct, so concurrent callers do not share the static
    // buffer that localtime uses.
    localtime_r(&seconds, &local);
    char text[32];
    // A four-digit year gives a 17-character stamp, well inside the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    return text;
}

// stem + tail, the stem shortened so that the name fits in limit bytes; the
// tail (number and extension) is cut only when it alone is too long. A cut
// never splits a UTF-8 character.
std::string fittedName(std::string stem, std::string tail, std::size_t limit)
{
    // Moves size back while the byte at size is a UTF-8 continuation byte (10xxxxxx), so the cut
    // lands at the start of a character. Example: cutting "é" (C3 A9) at 1 finds A9 at index 1,
    // steps back to 0 and empties the text.
    auto cut = [](std::string& text, std::size_t size) {
        while (size > 0 && size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
        text.resize(std::min(size, text.size()));
    };
    // Example with limit 10: stem "report" and tail "0.odt" make 11 bytes, so the stem is cut to 5
    // and the result is "repor0.odt".
    if (tail.size() > limit) {
        stem.clear();
        cut(tail, limit);
    } else if (stem.size() + tail.size() > limit) {
        // limit - tail.size() cannot wrap here, because this branch is reached only when the tail
        // alone fits.
        cut(stem, limit - tail.size());
    }
    return stem + tail;
}

// The path, or the path with "-1", "-2", ... added when something is there.
std::string unusedPath(const std::string& path)
{
    std::string candidate = path;
    // Any item at the name counts, not only files. Example: with "x" and "x-1" present, the result
    // is "x-2".
    for (int n = 1; files().attributesOfItemAtPath(candidate); ++n)
        candidate = path + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

std::shared_ptr<FileDatabase> FileDatabase::sharedFileDatabase()
{
    // restore calls shared_from_this, so the database must be owned by a shared_ptr before it
    // runs; it is stored only after restore, so the returned value is either empty or fully
    // restored.
    sharedGuard().callOnce([] {
        auto database = std::make_shared<FileDatabase>();
        database->restore();
        sharedInstance() = database;
    });
    return sharedInstance();
}

void FileDatabase::resetSharedForTesting()
{
    // Both steps are needed: a cleared instance behind a spent guard would make sharedFileDatabase
    // return an empty pointer from then on.
    sharedInstance().reset();
    sharedGuard().rearm();
}

std::string FileDatabase::databasePath()
{
    // Each path is recomputed from the platform directories on every call; none is cached.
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
    // Makes the working-copy and thumbnail folders when they are absent, before they are
    // restricted and swept below.
    for (const auto& folder : { filesDir(), thumbsDir() }) {
        if (!files().fileExistsAtPath(folder))
            files().createDirectoryAtPath(folder, true);
    }
    // The names of the working copies, the thumbnails and the archive tell
    // what the user opened, and the files show it: only the user enters.
    for (const auto& folder : { databasePath(), filesDir(), thumbsDir() })
        files().restrictToOwner(folder);

    // restored is built aside and moved into dictionary_ in one step at the end; internal and
    // thumbs collect the names of kept records for the sweeps that follow.
    Dictionary restored;
    std::set<std::string> internal;
    std::set<std::string> thumbs;
    std::optional<std::string> unreadableArchive;
    auto records = archivedRecords(unreadableArchive);
    // Two records that now lead to one file: another program moved one's file
    // over the other's. The one that followed its bookmark there goes back to
    // its own name, so that neither record's edits are set aside unseen.
    Dictionary byArchivedName;
    // First pass: indexes, by current user path, the records that are not local files with an
    // archived URL. The index must be complete before the second pass, so the order of records in
    // the archive does not matter.
    for (const auto& record : records) {
        auto local = std::dynamic_pointer_cast<AppFileLocal>(record->relativeUserPath());
        if (!local || !local->archivedURL())
            byArchivedName.emplace(record->relativeUserPath(), record);
    }
    for (const auto& record : records) {
        auto local = std::dynamic_pointer_cast<AppFileLocal>(record->relativeUserPath());
        // A local record with an archived URL whose current path equals an indexed record's path
        // is the one that followed its bookmark onto the other file.
        if (local && local->archivedURL() && byArchivedName.count(record->relativeUserPath()))
            record->returnToArchivedName();
    }
    for (const auto& record : records) {
        const auto& user = record->relativeUserPath();
        // A record stays if its file is not local, still exists, or is active. A dropped local
        // record's working-copy name is not added to internal, so its copy is treated as unnamed
        // and recovered below.
        bool keep = user->type() != AppFileTypeLocal || user->exists() || record->isActive();
        if (!keep)
            continue;
        // The office wrote into the working copy after the archive last said
        // it holds no saved changes (the process ended in between): it does.
        if (!record->requiresCopyBack() && record->savedIntoSinceCopied())
            record->setRequiresCopyBack(true);
        // setDatabase is given shared_from_this, which is why restore must run on a shared-owned
        // instance.
        record->setDatabase(shared_from_this());
        // Erase, then emplace: when two kept records have equal user paths, the later one in the
        // archive wins, where emplace alone would keep the first. The key stored is a copy of the
        // reference, not the record's own.
        restored.erase(user);
        restored.emplace(user->copy(), record);
        internal.insert(record->relativeInternalPath());
        thumbs.insert(record->thumbnailPath());
    }
    dictionary_ = std::move(restored);
    // Thumbnails are checked only against the names of kept records, so those of dropped records
    // are deleted.
    for (const auto& name : unnamedEntries(thumbsDir(), thumbs))
        files().removeItemAtPath(platform::Path::appendingPathComponent(thumbsDir(), name));
    // Working copies are moved aside rather than deleted, because they may hold edits the archive
    // no longer names.
    recoverUnnamedWorkingCopies(internal, unreadableArchive);
}

std::vector<std::shared_ptr<AppFileState>> FileDatabase::archivedRecords(
    std::optional<std::string>& unreadableArchive) const
{
    std::vector<std::shared_ptr<AppFileState>> records;
    // With no archive (a first launch), the list is empty and unreadableArchive stays unset, so
    // nothing is reported.
    if (!files().fileExistsAtPath(dictionaryFile()))
        return records;
    // The record classes are registered before decoding, so the archive's objects can be rebuilt
    // as records.
    AppFileState::registerArchiveClasses();
    auto objects = platform::KeyedArchive::readRootArray(dictionaryFile());
    if (!objects) {
        // Example name: "dictionary-unreadable-2026-12-12-193005", with "-1" added if that name is
        // already taken.
        std::string aside = unusedPath(dictionaryFile() + "-unreadable-" + fileNameStamp(platform::Date::now()));
        // Empty when it could not be moved: it stays where it is until the next save.
        unreadableArchive = files().moveItemAtPath(dictionaryFile(), aside) ? aside : std::string();
        return records;
    }
    for (const auto& object : *objects) {
        // Objects that are not records are dropped without a report.
        auto record = std::dynamic_pointer_cast<AppFileState>(object);
        // A name that leads out of its folder would have the record read, write
        // and delete there.
        if (record && platform::Path::isPlainName(record->relativeInternalPath())
            && platform::Path::isPlainName(record->thumbnailPath()))
            records.push_back(std::move(record));
    }
    return records;
}

void FileDatabase::recoverUnnamedWorkingCopies(const std::set<std::string>& named,
    const std::optional<std::string>& unreadableArchive) const
{
    std::vector<std::string> unnamed;
    // Office scratch files are deleted outright; every other unnamed entry is kept to be moved.
    for (auto& name : unnamedEntries(filesDir(), named)) {
        if (isOfficeScratch(name))
            files().removeItemAtPath(platform::Path::appendingPathComponent(filesDir(), name));
        else
            unnamed.push_back(std::move(name));
    }
    std::string recovered;
    std::size_t moved = 0;
    if (!unnamed.empty()) {
        // Example: "recovered-2026-12-12-193005" inside databasePath, beside the files folder.
        recovered = unusedPath(
            platform::Path::appendingPathComponent(databasePath(), "recovered-" + fileNameStamp(platform::Date::now())));
        if (files().createDirectoryAtPath(recovered, true)) {
            for (const auto& name : unnamed) {
                // The bool result of each move adds 1 or 0 to the count; a failed move leaves that
                // copy in filesDir.
                moved += files().moveItemAtPath(platform::Path::appendingPathComponent(filesDir(), name),
                    platform::Path::appendingPathComponent(recovered, name));
            }
            // An empty recovered folder is removed, so the user is never pointed at a folder with
            // nothing in it.
            if (moved == 0)
                files().removeItemAtPath(recovered);
        }
    }
    // where names every place the copies now sit: the recovered folder, plus filesDir when some
    // moves failed, or filesDir alone when nothing moved or the folder could not be made.
    std::string where;
    if (moved > 0)
        where = " in " + recovered + (moved < unnamed.size() ? " and " + filesDir() : std::string());
    else if (!unnamed.empty())
        where = " in " + filesDir();
    if (unreadableArchive) {
        std::string archive = unreadableArchive->empty() ? "it could not be set aside" : "it is kept as " + *unreadableArchive;
        std::fprintf(stderr, "orvanta: the file database could not be read; %s%s\n", archive.c_str(),
            unnamed.empty() ? "" : ("; its working copies are" + where).c_str());
    } else if (!unnamed.empty()) {
        std::fprintf(stderr, "orvanta: working copies that the file database does not name are%s\n", where.c_str());
    }
    // The user hears of it in the window too: these may be the only copies of
    // edits they made.
    std::string kept = moved > 0 ? recovered : filesDir();
    if (!unnamed.empty()) {
        tell(platform::stringWithTexts(platform::localized(unreadableArchive
                     ? "Your list of documents could not be read. Edits not yet saved to their files are kept in \u201c%@\u201d."
                     : "Edits that belong to no document in your list are kept in \u201c%@\u201d."),
            { kept }));
    } else if (unreadableArchive && !unreadableArchive->empty()) {
        // An archive that could not be moved aside, with no stray copies, gets only the
        // standard-error line and no alert.
        tell(platform::stringWithTexts(
            platform::localized("Your list of documents could not be read. It is kept as \u201c%@\u201d."),
            { *unreadableArchive }));
    }
}

bool FileDatabase::save() const
{
    std::vector<std::shared_ptr<platform::Archivable>> records;
    // Only the records are archived; restore rebuilds the keys from each record's user path.
    for (const auto& [file, record] : dictionary_)
        records.push_back(record);
    // The whole archive is rewritten on every save.
    if (files().createFileAtPath(dictionaryFile(), platform::KeyedArchiver::archivedDataWithRootArray(records))) {
        // A success rearms the notice, so the next failure is told again.
        saveFailureTold_ = false;
        return true;
    }
    // The error is read straight after the failing call, before other file operations can replace
    // it.
    auto error = files().lastError();
    if (!saveFailureTold_) {
        saveFailureTold_ = true;
        tellSaveFailure(error);
    }
    return false;
}

void FileDatabase::tellSaveFailure(const platform::Error& error) const
{
    tell(platform::stringWithTexts(platform::localized("Your list of documents could not be saved: %@"),
        { platform::failureReason(error, platform::FileAccess::Write) }));
}

void FileDatabase::tell(const std::string& title)
{
    auto alert = ui::AlertController::make(title, std::nullopt, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default));
    // On a later turn, so that the caller's own presentations and dismissals
    // come first; over whatever then shows.
    platform::MainQueue::main().async([alert] {
        auto window = ui::Application::shared().keyWindow();
        auto host = window ? window->rootViewController() : nullptr;
        // Climbs to the topmost presented controller but stops below one that is being dismissed,
        // so the alert goes on a controller that stays.
        while (host && host->presentedViewController() && !host->presentedViewController()->isBeingDismissed())
            host = host->presentedViewController();
        // With no key window or no root controller, the alert is not shown.
        if (host)
            host->presentViewController(alert, true);
    });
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
    // The office keeps a lock file ".~lock.<name>#" beside each document it
    // opens and cannot save one whose lock file's name would not fit: the
    // working copy's name leaves room for it.
    constexpr std::size_t OfficeLockRoom = std::string_view(".~lock.#").size();
    // The lock name adds 8 bytes (".~lock.#") to the working copy's name. Example: with a 255-byte
    // maximum, names are held to 247 bytes.
    std::size_t limit = files().maximumNameLength(folder) - OfficeLockRoom;
    for (long n = 0;; ++n) {
        // Candidates run "report0.odt", "report1.odt", and so on. The number is in the tail, so it
        // survives when the stem is shortened.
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
        record->followUserFile(file);
        // A known record whose working copy has gone gets a fresh internal name and loses any
        // pending copy-back, since there is nothing left to copy.
        if (!files().fileExistsAtPath(record->absoluteInternalPath())) {
            record->setRelativeInternalPath(fileBasedOn(file->workingCopyName(), internalNames()));
            record->setRequiresCopyBack(false);
        }
    } else {
        std::string internalName = fileBasedOn(file->workingCopyName(), internalNames());
        // The thumbnail name is checked against filesDir, as fileBasedOn always uses that folder;
        // anything at that name in thumbsDir is removed just below.
        std::string thumbName = fileBasedOn("thumb.png", thumbnailNames());
        record = std::make_shared<AppFileState>(weak_from_this(), file, internalName, thumbName);
        // The new record starts with no working copy and no thumbnail, whatever lay at those names
        // before.
        files().removeItemAtPath(record->absoluteInternalPath());
        files().removeItemAtPath(platform::Path::appendingPathComponent(thumbsDir(), thumbName));
        dictionary_.emplace(file->copy(), record);
    }
    record->setAccessTime(platform::Date::now());
    record->setSafeToLoad(false);
    // Every lookup saves, so the new access time and flags reach the archive even if the process
    // ends next.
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
    // Most recent first. A record with no access time sorts as a default Date, and equal times
    // keep the map's iteration order, which an unordered_map leaves unspecified.
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) {
        return a->accessTime().value_or(platform::Date()) > b->accessTime().value_or(platform::Date());
    });
    return recent;
}

std::string FileDatabase::freshInternalPathBasedOn(const std::string& name) const
{
    return platform::Path::appendingPathComponent(filesDir(), fileBasedOn(name, internalNames()));
}

void FileDatabase::removeOfficeLocks() const
{
    // An empty named set makes every entry a candidate. Only regular files with the lock-file
    // pattern are removed; anything else of that name stays.
    for (const auto& name : unnamedEntries(filesDir(), {})) {
        auto path = platform::Path::appendingPathComponent(filesDir(), name);
        auto attributes = files().attributesOfItemAtPath(path);
        if (name.starts_with(".~lock.") && name.ends_with("#") && attributes
            && attributes->type == platform::FileAttributes::Type::Regular)
            files().removeItemAtPath(path);
    }
}

std::string FileDatabase::description() const
{
    std::string text = "<FileDatabase: dictionary={";
    for (const auto& [file, record] : dictionary_)
        text += "\n    " + file->description() + " = " + record->description() + ";";
    return text + "\n}>";
}

}  // namespace orvanta
