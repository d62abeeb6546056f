// Saving and loading a file database of 10,000 records through the keyed archive,
// next to writing and syncing the same number of bytes with plain system calls.

#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using platform::Archivable;
using platform::Date;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

constexpr int RecordCount = 10000;

struct Place : Archivable {
    std::string url;
    bool readonly = false;
    bool temporary = false;

    std::string className() const override { return "BenchPlace"; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeString("URLKey", url);
        coder.encodeBool("ReadonlyKey", readonly);
        coder.encodeBool("TemporaryKey", temporary);
    }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder)
    {
        auto place = std::make_shared<Place>();
        place->url = coder.decodeString("URLKey").value_or("");
        place->readonly = coder.decodeBool("ReadonlyKey");
        place->temporary = coder.decodeBool("TemporaryKey");
        return place;
    }
};

struct Record : Archivable {
    std::shared_ptr<Place> place;
    std::string internalPath;
    bool hasChanges = false;
    Date accessTime;
    std::optional<Date> viewedTime;
    std::string thumbnail;
    bool safeToLoad = true;

    std::string className() const override { return "BenchRecord"; }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeObject("UserPathKey", place);
        coder.encodeString("InternalPathKey", internalPath);
        coder.encodeBool("HasChangesKey", hasChanges);
        coder.encodeDate("AccessTimeKey", accessTime);
        coder.encodeDate("ViewedTimeKey", viewedTime);
        coder.encodeString("ThumbnailKey", thumbnail);
        coder.encodeBool("SafeToLoadKey", safeToLoad);
    }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder)
    {
        auto record = std::make_shared<Record>();
        record->place = coder.decodeObjectOfClass<Place>("UserPathKey");
        record->internalPath = coder.decodeString("InternalPathKey").value_or("");
        record->hasChanges = coder.decodeBool("HasChangesKey");
        auto access = coder.decodeDate("AccessTimeKey");
        record->viewedTime = coder.decodeDate("ViewedTimeKey");
        record->thumbnail = coder.decodeString("ThumbnailKey").value_or("");
        record->safeToLoad = coder.decodeBool("SafeToLoadKey");
        if (!record->place || !access)
            return nullptr;
        record->accessTime = *access;
        return record;
    }
};

std::vector<std::shared_ptr<Archivable>> makeRecords()
{
    std::vector<std::shared_ptr<Archivable>> records;
    for (int i = 0; i < RecordCount; ++i) {
        auto record = std::make_shared<Record>();
        record->place = std::make_shared<Place>();
        record->place->url = "file:///home/someone/Documents/Projects/Quarterly%20report%20" + std::to_string(i) + ".docx";
        record->internalPath = "Quarterly report " + std::to_string(i) + ".docx";
        record->accessTime = Date::fromSecondsSince1970(1700000000.0 + i);
        if (i % 2)
            record->viewedTime = Date::fromSecondsSince1970(1700000500.0 + i);
        record->thumbnail = "thumb-" + std::to_string(i) + ".png";
        records.push_back(record);
    }
    return records;
}

struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/orvanta-archive-bench-XXXXXX";
        folder = mkdtemp(pattern);
        KeyedUnarchiver::registerClass("BenchPlace", &Place::decode);
        KeyedUnarchiver::registerClass("BenchRecord", &Record::decode);
        records = makeRecords();
        size = KeyedArchiver::archivedDataWithRootArray(records).size();
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::vector<std::shared_ptr<Archivable>> records;
    std::size_t size = 0;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ArchiveSaveAndLoad(benchmark::State& state)
{
    auto& f = fixture();
    std::string path = f.folder + "/dictionary";
    for (auto _ : state) {
        if (!platform::KeyedArchive::writeRootArray(path, f.records))
            state.SkipWithError("write failed");
        auto loaded = platform::KeyedArchive::readRootArray(path);
        if (!loaded || loaded->size() != f.records.size())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.size));
    state.counters["archive_bytes"] = double(f.size);
}

void BM_ArchiveEncodeOnly(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedArchiver::archivedDataWithRootArray(f.records));
}

void BM_ArchiveDecodeOnly(benchmark::State& state)
{
    auto& f = fixture();
    auto bytes = KeyedArchiver::archivedDataWithRootArray(f.records);
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedUnarchiver::unarchiveRootArray(bytes));
}

// The same number of bytes written to a fresh file and synced, with nothing else.
void BM_PlainWriteAndSync(benchmark::State& state)
{
    auto& f = fixture();
    std::string path = f.folder + "/plain";
    std::vector<char> bytes(f.size, 'x');
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0)
            state.SkipWithError("plain write failed");
        if (fd >= 0)
            ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.size));
}

}  // namespace

BENCHMARK(BM_ArchiveSaveAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveEncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteAndSync)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
