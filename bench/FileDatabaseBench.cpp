// Looking up a record in file databases of 1,000 and 10,000 records, next to one
// save of the same database. A lookup saves the whole archive too, so it should
// cost little more than the save itself.

#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace orvanta;

namespace {

std::shared_ptr<FileDatabase> makeDatabase(int records)
{
    std::filesystem::remove_all(FileDatabase::databasePath());
    FileDatabase::resetSharedForTesting();
    auto database = FileDatabase::sharedFileDatabase();
    // Fill the map directly; going through stateForPath would save once per record.
    for (int i = 0; i < records; ++i) {
        auto file = AppFileLocal::documentFilePath("Folder " + std::to_string(i % 50) + "/Report " + std::to_string(i) + ".docx");
        auto record = std::make_shared<AppFileState>(database, file, "Report " + std::to_string(i) + "0.docx",
            "thumb" + std::to_string(i) + ".png");
        record->setAccessTime(platform::Date::now());
        database->dictionary().emplace(file->copy(), record);
    }
    database->save();
    return database;
}

void BM_StateForPath(benchmark::State& state)
{
    auto database = makeDatabase(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        auto file = AppFileLocal::documentFilePath("Folder " + std::to_string(i % 50) + "/Report " + std::to_string(i) + ".docx");
        benchmark::DoNotOptimize(database->stateForPath(file));
        i = (i + 7) % static_cast<int>(state.range(0));
    }
}

void BM_Save(benchmark::State& state)
{
    auto database = makeDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state)
        database->save();
}

}  // namespace

BENCHMARK(BM_StateForPath)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::string home = std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX";
    if (!mkdtemp(home.data()))
        return 1;
    setenv("ORVANTA_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
