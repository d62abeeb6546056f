#pragma once

#include "storage/AppFile.h"
#include "storage/FileSortOrder.h"

#include "platform/base/ComparisonResult.h"

#include <memory>
#include <vector>

namespace orvanta {

// One row of a listed folder. Name, folder flag, date and size are read from
// the file once, when the row is made; the document type is asked of the file at
// every read.
class FileEntry final {
public:
    using Comparator = platform::ComparisonResult (FileEntry::*)(const FileEntry& other) const;

    static std::shared_ptr<FileEntry> entryWithFile(AppFileRef file);
    explicit FileEntry(AppFileRef file);

    const AppFileRef& file() const { return file_; }
    const std::string& name() const { return name_; }
    int type() const;
    bool isDir() const { return isDir_; }
    const std::optional<platform::Date>& modDate() const { return modDate_; }
    std::int64_t size() const { return size_; }

    // Each descending comparator is its ascending twin with the operands swapped.
    // Folders sort among files by the same rule.
    platform::ComparisonResult nameCompareUp(const FileEntry& other) const;
    platform::ComparisonResult nameCompareDown(const FileEntry& other) const;
    // A row without a date (a cloud folder may have none) counts as older than any
    // dated row; two undated rows compare the same.
    platform::ComparisonResult dateCompareUp(const FileEntry& other) const;
    platform::ComparisonResult dateCompareDown(const FileEntry& other) const;
    platform::ComparisonResult typeCompareUp(const FileEntry& other) const;
    platform::ComparisonResult typeCompareDown(const FileEntry& other) const;
    platform::ComparisonResult sizeCompareUp(const FileEntry& other) const;
    platform::ComparisonResult sizeCompareDown(const FileEntry& other) const;

    static Comparator comparatorForSortOrder(FileSortOrder order);
    // Sorts rows in place by the order's comparator.
    static void sortEntries(std::vector<std::shared_ptr<FileEntry>>& entries, FileSortOrder order);

private:
    AppFileRef file_;
    std::string name_;
    std::string foldedName_;
    bool isDir_ = false;
    std::optional<platform::Date> modDate_;
    std::int64_t size_ = 0;
};

}  // namespace orvanta
