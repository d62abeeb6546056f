#include "storage/FileEntry.h"

#include "storage/AppFileLocal.h"

#include "platform/base/CaseFolding.h"
#include "platform/base/Path.h"

#include <algorithm>

namespace orvanta {

using platform::ComparisonResult;

namespace {

ComparisonResult compareDates(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b)
{
    if (!a || !b)
        return platform::compareValues(a.has_value(), b.has_value());
    return platform::compareValues(*a, *b);
}

}  // namespace

std::shared_ptr<FileEntry> FileEntry::entryWithFile(AppFileRef file)
{
    return std::make_shared<FileEntry>(std::move(file));
}

FileEntry::FileEntry(AppFileRef file)
    : file_(std::move(file))
    , name_(platform::Path::lastPathComponent(file_->displayPath().value_or("")))
    , foldedName_(platform::caseFolded(name_))
{
    // What the listing saw already, rather than a question to the file
    // system per row on the main thread.
    auto local = dynamic_cast<const AppFileLocal*>(file_.get());
    if (local && local->listedDetails()) {
        isDir_ = local->listedDetails()->isDir;
        modDate_ = local->listedDetails()->modDate;
        size_ = local->listedDetails()->size;
        return;
    }
    isDir_ = file_->isDir();
    modDate_ = file_->modDate();
    size_ = file_->fileSize();
}

int FileEntry::type() const
{
    return file_->docType();
}

ComparisonResult FileEntry::nameCompareUp(const FileEntry& other) const
{
    // Folded once when the row is made: a sort compares each row many times.
    return platform::compareValues(foldedName_, other.foldedName_);
}

ComparisonResult FileEntry::nameCompareDown(const FileEntry& other) const
{
    return other.nameCompareUp(*this);
}

ComparisonResult FileEntry::dateCompareUp(const FileEntry& other) const
{
    return compareDates(modDate_, other.modDate_);
}

ComparisonResult FileEntry::dateCompareDown(const FileEntry& other) const
{
    return other.dateCompareUp(*this);
}

ComparisonResult FileEntry::typeCompareUp(const FileEntry& other) const
{
    return platform::compareValues(type(), other.type());
}

ComparisonResult FileEntry::typeCompareDown(const FileEntry& other) const
{
    return other.typeCompareUp(*this);
}

ComparisonResult FileEntry::sizeCompareUp(const FileEntry& other) const
{
    return platform::compareValues(size_, other.size_);
}

ComparisonResult FileEntry::sizeCompareDown(const FileEntry& other) const
{
    return other.sizeCompareUp(*this);
}

FileEntry::Comparator FileEntry::comparatorForSortOrder(FileSortOrder order)
{
    static constexpr Comparator comparators[] = {
        &FileEntry::nameCompareUp, &FileEntry::nameCompareDown,
        &FileEntry::dateCompareUp, &FileEntry::dateCompareDown,
        &FileEntry::typeCompareUp, &FileEntry::typeCompareDown,
        &FileEntry::sizeCompareUp, &FileEntry::sizeCompareDown,
    };
    int index = static_cast<int>(order);
    return comparators[index >= 0 && index < 8 ? index : 0];
}

void FileEntry::sortEntries(std::vector<std::shared_ptr<FileEntry>>& entries, FileSortOrder order)
{
    Comparator compare = comparatorForSortOrder(order);
    std::stable_sort(entries.begin(), entries.end(), [compare](const auto& a, const auto& b) {
        return ((*a).*compare)(*b) == ComparisonResult::OrderedAscending;
    });
}

}  // namespace orvanta
