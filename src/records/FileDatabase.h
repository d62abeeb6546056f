#pragma once

#include "storage/AppFile.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Error;
}

namespace orvanta {

class AppFileState;

// The process-wide store of file records, kept in "fileDatabase" inside the
// application-support folder: the archive "dictionary" of every record, the
// folder "files" of working copies and the folder "thumbs" of thumbnails.
// Made on first use; making it loads the archive, deletes every thumbnail that
// no record names and moves every working copy that no record names into a
// folder "recovered-<date>" of the database: a working copy may hold the only
// copy of someone's edits, whatever the archive says.
//
// Only the one program that holds the home may make it (the desktop entry takes
// the home's lock first): two programs on one database would sweep each
// other's working copies.
class FileDatabase final : public std::enable_shared_from_this<FileDatabase> {
public:
    using Dictionary = std::unordered_map<AppFileRef, std::shared_ptr<AppFileState>, AppFileHash, AppFileEqual>;

    static std::shared_ptr<FileDatabase> sharedFileDatabase();
    // Tests: forgets the shared database, so the next use loads it from disk again
    // as a new launch would.
    static void resetSharedForTesting();

    static std::string databasePath();
    static std::string dictionaryFile();
    static std::string filesDir();
    static std::string thumbsDir();
    static std::string documentsPath();

    FileDatabase();
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    void restore();
    // Writes the archive; false when it could not be written. The user hears of
    // a failure once, in plain words, until a later write succeeds.
    bool save() const;

    // The record of the file, found or made, with its access time set to now.
    std::shared_ptr<AppFileState> stateForPath(const AppFileRef& file);
    std::vector<std::shared_ptr<AppFileState>> activeFiles() const;
    std::vector<std::shared_ptr<AppFileState>> recentFiles() const;
    std::string freshInternalPathBasedOn(const std::string& name) const;
    // Removes the lock files the office keeps beside the documents it has
    // open in the working-copy folder: for the end of the program, whose
    // documents close with it.
    void removeOfficeLocks() const;
    std::string fileBasedOn(const std::string& name, const std::set<std::string>& taken) const;
    std::string description() const;

    Dictionary& dictionary() { return dictionary_; }
    const Dictionary& dictionary() const { return dictionary_; }
    void setDictionary(Dictionary dictionary) { dictionary_ = std::move(dictionary); }

private:
    // The records of the archive whose working-copy and thumbnail names stay in
    // their folders. An archive that exists but cannot be read is renamed with
    // the date, and its name given in unreadableArchive.
    std::vector<std::shared_ptr<AppFileState>> archivedRecords(std::optional<std::string>& unreadableArchive) const;
    // Moves the working copies that no record names into a recovered folder and
    // says where, in the window and on standard error. What cannot be moved
    // stays where it is.
    void recoverUnnamedWorkingCopies(const std::set<std::string>& named,
        const std::optional<std::string>& unreadableArchive) const;
    std::set<std::string> internalNames() const;
    std::set<std::string> thumbnailNames() const;
    void tellSaveFailure(const platform::Error& error) const;
    // An alert with this title over whatever the window shows, on a later turn.
    static void tell(const std::string& title);

    Dictionary dictionary_;
    mutable bool saveFailureTold_ = false;
};

}  // namespace orvanta
