#include "storage/FileEntry.h"
#include "storage/FileSystemProvider.h"
#include "storage/AppFileLocal.h"
#include "storage/FakeAppFile.h"

#include <gtest/gtest.h>

using namespace orvanta;
using platform::ComparisonResult;
using test::FakeAppFile;

namespace {

std::shared_ptr<FileEntry> row(const std::string& name, std::optional<double> date = std::nullopt, std::int64_t size = 0,
    bool folder = false)
{
    auto file = std::make_shared<FakeAppFile>("Dropbox/" + name);
    if (date)
        file->modDate_ = platform::Date::fromSecondsSince1970(*date);
    file->size_ = size;
    file->isDir_ = folder;
    return FileEntry::entryWithFile(file);
}

constexpr auto Up = ComparisonResult::OrderedAscending;
constexpr auto Same = ComparisonResult::OrderedSame;
constexpr auto Down = ComparisonResult::OrderedDescending;

}  // namespace

TEST(FileEntryTest, ComparatorTable)
{
    struct Case {
        FileSortOrder order;
        std::shared_ptr<FileEntry> a, b;
        ComparisonResult expected;
    };
    const Case cases[] = {
        { FileSortOrderNameUp, row("Apple.docx"), row("banana.docx"), Up },
        { FileSortOrderNameDown, row("Apple.docx"), row("banana.docx"), Down },
        { FileSortOrderNameUp, row("REPORT.docx"), row("report.DOCX"), Same },
        { FileSortOrderNameDown, row("REPORT.docx"), row("report.DOCX"), Same },
        { FileSortOrderNameUp, row("a"), row("ab"), Up },
        // Letter case beyond ASCII folds too, full folding included.
        { FileSortOrderNameUp, row("\u00c9t\u00e9.docx"), row("\u00e9t\u00e9.docx"), Same },
        { FileSortOrderNameUp, row("\u00c9t\u00e9.docx"), row("f.docx"), Down },
        { FileSortOrderNameUp, row("\u0391\u03b8\u03ae\u03bd\u03b1"), row("\u0391\u0398\u0389\u039d\u0391"), Same },
        { FileSortOrderNameUp, row("Stra\u00dfe.txt"), row("STRASSE.TXT"), Same },
        // A name that is not UTF-8 still folds its ASCII letters.
        { FileSortOrderNameUp, row("R\xe9PORT"), row("r\xe9port"), Same },
        { FileSortOrderNameUp, row("R\xe9PORT"), row("r\xe9porz"), Up },
        { FileSortOrderDateUp, row("x", 10), row("y", 20), Up },
        { FileSortOrderDateDown, row("x", 10), row("y", 20), Down },
        // Undated rows (cloud folders) count as older than dated ones.
        { FileSortOrderDateUp, row("folder"), row("y", 20), Up },
        { FileSortOrderDateUp, row("y", 20), row("folder"), Down },
        { FileSortOrderDateDown, row("folder"), row("y", 20), Down },
        { FileSortOrderDateUp, row("f1"), row("f2"), Same },
        { FileSortOrderTypeUp, row("a.xls"), row("b.docx"), Up },
        { FileSortOrderTypeDown, row("a.xls"), row("b.docx"), Down },
        { FileSortOrderSizeUp, row("small", {}, 10), row("big", {}, 5000), Up },
        { FileSortOrderSizeDown, row("small", {}, 10), row("big", {}, 5000), Down },
        // A folder sorts by the size its storage reports for it.
        { FileSortOrderSizeUp, row("dir", {}, 4096, true), row("file", {}, 100), Down },
    };
    for (const auto& c : cases) {
        auto compare = FileEntry::comparatorForSortOrder(c.order);
        EXPECT_EQ(((*c.a).*compare)(*c.b), c.expected) << "order " << c.order << ": " << c.a->name() << " vs " << c.b->name();
    }
}

TEST(FileEntryTest, CachesWhatItShowsButAsksTheTypeEachTime)
{
    auto file = std::make_shared<FakeAppFile>("Dropbox/Plans/Budget.xlsx");
    file->size_ = 42;
    auto entry = FileEntry::entryWithFile(file);
    file->size_ = 99;
    EXPECT_EQ(entry->name(), "Budget.xlsx");
    EXPECT_EQ(entry->size(), 42);
    EXPECT_EQ(entry->type(), 1);
}

TEST(FileEntryTest, SortingFollowsTheOrder)
{
    std::vector<std::shared_ptr<FileEntry>> rows = { row("b", 3), row("A", 1), row("c", 2) };
    FileEntry::sortEntries(rows, FileSortOrderNameDown);
    EXPECT_EQ(rows[0]->name(), "c");
    EXPECT_EQ(rows[2]->name(), "A");
    FileEntry::sortEntries(rows, FileSortOrderDateUp);
    EXPECT_EQ(rows[0]->name(), "A");
    EXPECT_EQ(rows[2]->name(), "b");
}

TEST(FileSystemProviderTest, FourPlacesInFixedOrderEachCallAFreshList)
{
    auto first = FileSystemProvider::providers();
    auto second = FileSystemProvider::providers();
    ASSERT_EQ(first.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {
        { "Device Files", "explorer-fldr" },
        { "Google Drive", "icon-cloud-google-drive" },
        { "Box", "icon-cloud-box" },
        { "Dropbox", "icon-cloud-dropbox" },
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i]->name(), expected[i].first);
        EXPECT_EQ(first[i]->imageName(), expected[i].second);
        EXPECT_EQ(first[i]->name(), second[i]->name());
        EXPECT_NE(first[i], second[i]);
    }
    EXPECT_EQ(first[0]->factory(), &AppFileLocal::localFactory());
}
