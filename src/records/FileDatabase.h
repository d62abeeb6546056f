#pragma once

#include "storage/AppFile.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvanta {

class AppFileState;

// The process-wide store of file records, kept in "fileDatabase" inside the
// application-support folder: the archive "dictionary" of every record, the
// folder "files" of working copies and the folder "thumbs" of thumbnails.
// Made on first use; making it loads the archive and deletes every working copy
// and thumbnail that no record names.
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
    void save() const;

    // The record of the file, found or made, with its access time set to now.
    std::shared_ptr<AppFileState> stateForPath(const AppFileRef& file);
    std::vector<std::shared_ptr<AppFileState>> activeFiles() const;
    std::vector<std::shared_ptr<AppFileState>> recentFiles() const;
    std::string freshInternalPathBasedOn(const std::string& name) const;
    std::string fileBasedOn(const std::string& name, const std::set<std::string>& taken) const;
    std::string description() const;

    Dictionary& dictionary() { return dictionary_; }
    const Dictionary& dictionary() const { return dictionary_; }
    void setDictionary(Dictionary dictionary) { dictionary_ = std::move(dictionary); }

private:
    // The records of the archive whose working-copy and thumbnail names stay in
    // their folders. An archive that exists but cannot be read is set aside.
    std::vector<std::shared_ptr<AppFileState>> archivedRecords() const;
    // Renames the archive with the date and moves every working copy into a
    // folder of the database, so that nothing of that launch is lost; says where
    // on standard error.
    void setAsideUnreadableArchive() const;
    std::set<std::string> internalNames() const;
    std::set<std::string> thumbnailNames() const;

    Dictionary dictionary_;
};

}  // namespace orvanta
