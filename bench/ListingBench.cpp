// Listing and filtering a large device folder, as the file browser does it,
// against a plain readdir + stat of the same folder measured in the same run.
// Goals: the listing takes at most ten times the plain walk; while it runs no
// step of the main thread takes over 50 ms (the window never freezes: the
// folder is read on a thread of its own and the rows are made a slice at a
// time); and one keystroke of the filter (filter, sort and reload of the
// rows) at most 50 ms at 40,000 rows.
//
//   ListingBench [FILES] [RUNS]
#include "storage/AppFileLocal.h"
#include "storage/FileSortOrder.h"
#include "ui/browser/DeviceFilesTableViewController.h"

#include "platform/base/MainQueue.h"
#include "platform/ui/TableView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Measures.h"

namespace {

double millisecondsOf(const std::function<void()>& work)
{
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What any program must do to show a folder: read its names and stat each.
std::size_t plainWalk(const std::string& folder)
{
    std::size_t count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    std::string path = folder + "/";
    while (auto* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2])))
            continue;
        struct stat info;
        path.resize(folder.size() + 1);
        path += entry->d_name;
        if (stat(path.c_str(), &info) == 0)
            ++count;
    }
    closedir(dir);
    return count;
}

const char* const extensions[] = { "docx", "xlsx", "pptx", "pdf", "txt", "odt", "doc", "csv" };

}  // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 40000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    char pattern[] = "/tmp/orvanta-listing-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string home = pattern;
    setenv("ORVANTA_HOME", home.c_str(), 1);
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Real);

    std::string folder = orvanta::AppFileLocal::documentsPath() + "/Big";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        std::ofstream(folder + "/Report " + std::to_string(i * 7919 % files) + " of team "
            + std::to_string(i % 37) + "." + extensions[i % 8])
            << "x";
    }

    auto table = std::make_shared<orvanta::DeviceFilesTableViewController>();
    table->view()->setFrame({ 0, 0, 1024, 768 });
    table->setSortOrder(orvanta::FileSortOrderNameUp);

    std::vector<double> walks, listings;
    double longestStep = 0;
    std::size_t walked = 0, listed = 0;
    for (int run = 0; run < runs; ++run) {
        walks.push_back(millisecondsOf([&] { walked = plainWalk(folder); }));
        listings.push_back(millisecondsOf([&] {
            bool done = false;
            // A tick on every turn of the main queue: the longest time between
            // two is the longest the window could not answer.
            auto lastTick = Clock::now();
            std::function<void()> tick = [&] {
                auto now = Clock::now();
                longestStep = std::max(longestStep, std::chrono::duration<double, std::milli>(now - lastTick).count());
                lastTick = now;
                if (!done)
                    platform::MainQueue::main().async(tick);
            };
            longestStep = std::max(longestStep, millisecondsOf([&] {
                table->setCurrentDir(orvanta::AppFileLocal::documentFilePath("Big"));
                table->updateFilesWithAuthentication([&done](std::optional<platform::Error>) { done = true; });
            }));
            lastTick = Clock::now();
            platform::MainQueue::main().async(tick);
            platform::MainQueue::main().runUntil([&] { return done; }, 600);
            listed = table->allFiles().size();
        }));
    }

    // Typing "Report 12*team 3" one key at a time, then deleting it again.
    const std::string typed = "Report 12*team 3";
    std::vector<double> keystrokes;
    for (std::size_t length = 1; length <= typed.size(); ++length)
        keystrokes.push_back(millisecondsOf([&] { table->setFilter(typed.substr(0, length)); }));
    for (std::size_t length = typed.size(); length-- > 0;)
        keystrokes.push_back(millisecondsOf([&] { table->setFilter(typed.substr(0, length)); }));
    // The pattern that made a backtracking matcher stall.
    double pathological = millisecondsOf([&] { table->setFilter("a*a*a*a*a*a*a*a*b"); });

    double walk = median(walks), listing = median(listings);
    std::printf("files in folder:            %d (plain walk saw %zu, browser rows %zu)\n", files, walked, listed);
    std::printf("readdir + stat:             %8.1f ms (median of %d)\n", walk, runs);
    std::printf("browser listing:            %8.1f ms (median of %d), %.1f us per file\n", listing, runs,
        listing * 1000 / std::max(files, 1));
    std::printf("listing / plain walk:       %8.1f x (goal: at most 10)\n", listing / walk);
    std::printf("main thread longest step:   %8.1f ms while listing (goal: at most 50)\n", longestStep);
    std::printf("filter keystroke median:    %8.1f ms\n", median(keystrokes));
    std::printf("filter keystroke longest:   %8.1f ms (goal: at most 50)\n",
        *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("filter a*a*a*a*a*a*a*a*b:   %8.1f ms\n", pathological);

    std::filesystem::remove_all(home);
    return 0;
}
