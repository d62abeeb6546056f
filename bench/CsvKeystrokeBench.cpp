// Typing into a cell of a comma-separated file: a keystroke's time until the
// office has taken it, the engine is idle again and what shows of the sheet
// (a screenful at its top) is drawn anew; the same for a Return; in a file of
// 100 rows and one of 100,000. Goal: the large file costs no more per
// keystroke than the small one: nothing done per keystroke grows with the
// file.

#include "vexo/BackendDocument.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/MainQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlainFileState.h"
#include "StartedOffice.h"
#include "Measures.h"

namespace {

std::string makeCsv(const std::string& folder, int rows)
{
    auto path = folder + "/Rows" + std::to_string(rows) + ".csv";
    std::ofstream out(path);
    out << "Name,Amount,Code,Note\n";
    for (int row = 1; row < rows; ++row)
        out << "Item " << row << "," << row * 3 << ".50,00" << row << ",note " << row % 97 << "\n";
    return path;
}

// Waits until the engine has done all it was given, then draws what shows.
double settled(Clock::time_point start, vexo::BackendDocument* document = nullptr)
{
    auto& queue = platform::MainQueue::main();
    queue.runUntil([&] { return queue.isIdle(); }, 120);
    if (document) {
        bool drawn = false;
        document->renderRegion(0, { 0, 0, 768, 1024 }, 1536, 2048, [&](std::shared_ptr<platform::Image>) { drawn = true; });
        queue.runUntil([&] { return drawn; }, 120);
    }
    return milliseconds(start, Clock::now());
}

struct Costs {
    double keystroke = 0;
    double returnKey = 0;
    double open = 0;
};

Costs measure(const std::shared_ptr<vexo::VEXOLib>& lib, const std::string& path)
{
    auto& queue = platform::MainQueue::main();
    auto opening = Clock::now();
    auto session = vexo::VEXODocSession::sessionForFileState(std::make_shared<PlainFileState>(path), lib, nullptr);
    queue.runUntil([&] { return session->loadingComplete(); }, 300);
    Costs costs;
    costs.open = settled(opening);
    auto& document = session->doc()->backendDocument();
    std::vector<double> keys, returns;
    for (int word = 0; word < 6; ++word) {
        document.pressKey(vexo::EditKey::Down, false);
        settled(Clock::now());
        for (char c : std::string("word")) {
            auto start = Clock::now();
            document.typeText(std::string(1, c));
            keys.push_back(settled(start, &document));
        }
        auto start = Clock::now();
        document.pressKey(vexo::EditKey::Return, false);
        returns.push_back(settled(start, &document));
    }
    costs.keystroke = median(keys);
    costs.returnKey = median(returns);
    session->closeDiscardingChanges();
    settled(Clock::now());
    return costs;
}

}  // namespace

int main()
{
    auto folder = (std::filesystem::temp_directory_path() / ("orvanta-csv-keystroke-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder + "/VEXOLib");
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Real);
    auto lib = startedOffice(folder + "/VEXOLib");
    if (!lib)
        return 1;
    for (int rows : { 100, 100000 }) {
        auto costs = measure(lib, makeCsv(folder, rows));
        std::printf("%d rows: open %.0f ms, keystroke %.1f ms, Return %.1f ms (medians)\n", rows, costs.open,
            costs.keystroke, costs.returnKey);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
