// Time from opening a 10-page .docx with a warm engine library to the
// first-page callback and to a rendered thumbnail, beside converting the same
// file to PDF with the office's command-line converter as a process.
// Goal: opening and thumbnail together under one third of the converter's time.

#include "vexo/TULKFileState.h"
#include "vexo/VEXODocSession.h"
#include "vexo/Backend.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Exception.h"
#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlainFileState.h"
#include "StartedOffice.h"
#include "Measures.h"

namespace {

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

class BenchFileState : public PlainFileState {
public:
    using PlainFileState::PlainFileState;
    void sessionDidLoadFirstPage(const std::shared_ptr<vexo::TULKDocSession>&) override { firstPageAt = Clock::now(); firstPage = true; }

    bool firstPage = false;
    Clock::time_point firstPageAt;
};

struct Opening {
    double firstPage = 0;
    double thumbnail = 0;
    std::int64_t pages = 0;
};

Opening openOnce(const std::shared_ptr<vexo::VEXOLib>& lib, const std::string& path)
{
    auto& queue = platform::MainQueue::main();
    auto state = std::make_shared<BenchFileState>(path);
    auto start = Clock::now();
    auto session = vexo::VEXODocSession::sessionForFileState(state, lib, nullptr);
    std::shared_ptr<platform::Image> thumbnail;
    bool done = false;
    Clock::time_point thumbnailAt;
    session->createThumbnail([&](std::shared_ptr<platform::Image> image) {
        thumbnail = image;
        thumbnailAt = Clock::now();
        done = true;
    });
    queue.runUntil([&] { return done; }, 120);
    Opening result;
    result.firstPage = std::chrono::duration<double>(state->firstPageAt - start).count();
    result.thumbnail = std::chrono::duration<double>(thumbnailAt - start).count();
    result.pages = session->loadedPages();
    if (!thumbnail)
        std::fprintf(stderr, "no thumbnail\n");
    return result;
}

std::string makeTenPageDocx(const std::shared_ptr<vexo::VEXOLib>& lib, const std::string& folder)
{
    auto text = folder + "/Source.txt";
    std::ofstream out(text);
    for (int line = 0; line < 560; ++line)
        out << "Line " << line << " of the benchmark document, long enough to be a line.\n";
    out.close();
    auto docx = folder + "/Ten.docx";
    auto state = std::make_shared<BenchFileState>(text);
    auto session = vexo::VEXODocSession::sessionForFileState(state, lib, nullptr);
    bool saved = false;
    platform::MainQueue::main().runUntil([&] { return session->loadingComplete(); }, 120);
    session->saveTo(docx, [&](int, int) { saved = true; });
    platform::MainQueue::main().runUntil([&] { return saved; }, 120);
    return docx;
}

double convertWithSoffice(const std::string& docx, const std::string& folder)
{
    auto command = "soffice -env:UserInstallation=file://" + folder + "/soffice-profile --headless --convert-to pdf --outdir "
        + folder + "/out " + docx + " > /dev/null 2>&1";
    auto start = Clock::now();
    int status = std::system(command.c_str());
    double elapsed = seconds(start);
    if (status != 0)
        std::fprintf(stderr, "soffice failed with %d\n", status);
    return elapsed;
}

}  // namespace

int main()
{
    auto folder = (std::filesystem::temp_directory_path() / ("orvanta-engine-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder + "/VEXOLib");
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Real);

    auto startLib = Clock::now();
    auto lib = startedOffice(folder + "/VEXOLib");
    if (!lib)
        return 1;
    std::printf("library start (cold, once per process): %.3f s\n", seconds(startLib));

    auto docx = makeTenPageDocx(lib, folder);
    openOnce(lib, docx);  // warm-up

    std::vector<double> firstPages, thumbnails;
    std::int64_t pages = 0;
    for (int run = 0; run < 5; ++run) {
        auto opening = openOnce(lib, docx);
        firstPages.push_back(opening.firstPage);
        thumbnails.push_back(opening.thumbnail);
        pages = opening.pages;
    }
    std::printf("document pages: %lld\n", static_cast<long long>(pages));
    std::printf("open to first-page callback (median of 5): %.3f s\n", median(firstPages));
    std::printf("open to thumbnail (median of 5): %.3f s\n", median(thumbnails));

    convertWithSoffice(docx, folder);  // makes the converter's profile
    std::vector<double> conversions;
    for (int run = 0; run < 3; ++run)
        conversions.push_back(convertWithSoffice(docx, folder));
    double convert = median(conversions);
    std::printf("soffice --convert-to pdf (median of 3): %.3f s\n", convert);
    std::printf("open+thumbnail / converter: %.2f (goal < 0.33)\n", median(thumbnails) / convert);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
