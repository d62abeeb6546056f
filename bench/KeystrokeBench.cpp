// A keystroke's time to the updated page in a three-page .docx, as the document
// screen gets it: the key goes to the office, the office reports the pages
// redrawn, and the visible page renders again. Goal: the page is updated within
// 50 ms of the office's report. Beside it, the rate at which a held arrow key
// moves the caret (keys taken per second).

#include "vexo/Backend.h"
#include "vexo/BackendDocument.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Exception.h"
#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlainFileState.h"
#include "StartedOffice.h"
#include "LoadedSession.h"
#include "Measures.h"

namespace {

struct Keystroke {
    double toReport = 0;
    double reportToPage = 0;
    double toPage = 0;
};

// One typed character: the time to the office's first redraw report, and from
// that report to page 0 rendered again at the document screen's scale.
std::optional<Keystroke> typeOnce(vexo::VEXODocSession& session, bool& redrawn)
{
    auto& queue = platform::MainQueue::main();
    auto& document = session.doc()->backendDocument();
    auto size = session.doc()->getPage(0, nullptr).size;
    redrawn = false;
    auto start = Clock::now();
    document.typeText("x");
    if (!queue.runUntil([&] { return redrawn; }, 10))
        return std::nullopt;
    auto reported = Clock::now();
    bool rendered = false;
    document.renderPage(0, int(size.width * 2), int(size.height * 2), [&](std::shared_ptr<platform::Image>) { rendered = true; });
    queue.runUntil([&] { return rendered; }, 10);
    auto shown = Clock::now();
    // Later reports of the same keystroke go with it.
    queue.runUntil([] { return false; }, 0.05);
    return Keystroke { milliseconds(start, reported), milliseconds(reported, shown), milliseconds(start, shown) };
}

// A held key: the keys come as fast as they are pressed, from the top of the
// text; the rate is how many the office has taken a second, once the caret
// stands where they all lead (found first one key at a time).
struct HeldKey {
    double rate = 0;
    bool arrived = false;
};

HeldKey heldKey(vexo::VEXODocSession& session, const vexo::EditMarks& marks, vexo::EditKey key, int presses)
{
    auto& queue = platform::MainQueue::main();
    auto& document = session.doc()->backendDocument();
    auto caretAt = [&](const std::optional<vexo::PageMark>& mark) { return marks.caret == mark; };
    auto top = [&] {
        document.pressKey(vexo::EditKey::DocumentStart, false);
        queue.runUntil([] { return false; }, 0.3);
        return marks.caret;
    };
    auto start = top();
    for (int i = 0; i < presses; ++i) {
        auto before = marks.caret;
        document.pressKey(key, false);
        queue.runUntil([&] { return marks.caret != before; }, 2);
    }
    auto target = marks.caret;
    top();
    if (!caretAt(start) || target == start)
        return {};
    auto began = Clock::now();
    for (int i = 0; i < presses; ++i)
        document.pressKey(key, false);
    HeldKey held;
    held.arrived = queue.runUntil([&] { return caretAt(target); }, 30);
    held.rate = presses / std::chrono::duration<double>(Clock::now() - began).count();
    return held;
}

// Keys from the start of the text until the program settles with all of them
// taken: a key that changes nothing there (Left) against one that moves the
// caret (Right).
double keysUntilSettled(vexo::VEXODocSession& session, vexo::EditKey key, int presses)
{
    auto& queue = platform::MainQueue::main();
    auto& document = session.doc()->backendDocument();
    document.pressKey(vexo::EditKey::DocumentStart, false);
    queue.runUntil([&] { return queue.isIdle(); }, 30);
    auto began = Clock::now();
    for (int i = 0; i < presses; ++i)
        document.pressKey(key, false);
    queue.runUntil([&] { return queue.isIdle(); }, 30);
    return milliseconds(began, Clock::now());
}

}  // namespace

int main()
{
    auto folder = (std::filesystem::temp_directory_path() / ("orvanta-keystroke-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder + "/VEXOLib");
    platform::MainQueue::main().reset(platform::MainQueue::ClockMode::Real);

    auto lib = startedOffice(folder + "/VEXOLib");
    if (!lib)
        return 1;

    auto session = openLoaded(lib, makeDocx(lib, folder, "Keys"));
    bool redrawn = false;
    session->setRedrawHandler([&redrawn](auto) { redrawn = true; });
    auto& document = session->doc()->backendDocument();
    document.tap(0, 80, 92);

    std::vector<double> toReport, reportToPage, toPage;
    int missed = 0;
    for (int run = 0; run < 21; ++run) {
        auto keystroke = typeOnce(*session, redrawn);
        if (!keystroke) {
            ++missed;
            continue;
        }
        if (run == 0)
            continue;  // warm-up
        toReport.push_back(keystroke->toReport);
        reportToPage.push_back(keystroke->reportToPage);
        toPage.push_back(keystroke->toPage);
    }
    std::printf("keystroke to the office's redraw report (median of %zu): %.1f ms\n", toReport.size(), median(toReport));
    std::printf("redraw report to the updated page (median): %.1f ms (goal < 50 ms)\n", median(reportToPage));
    std::printf("keystroke to the updated page (median): %.1f ms\n", median(toPage));
    if (missed)
        std::printf("keystrokes without a redraw report: %d\n", missed);

    vexo::EditMarks marks;
    session->setEditMarksHandler([&marks](const vexo::EditMarks& reported) { marks = reported; });
    for (auto [key, name] : { std::pair { vexo::EditKey::Down, "Down" }, std::pair { vexo::EditKey::Right, "Right" } }) {
        auto held = heldKey(*session, marks, key, 60);
        if (held.arrived)
            std::printf("held %s: %.0f keys/s\n", name, held.rate);
        else
            std::printf("held %s: the caret did not arrive where the keys lead\n", name);
    }

    double unchanged = keysUntilSettled(*session, vexo::EditKey::Left, 20);
    double moving = keysUntilSettled(*session, vexo::EditKey::Right, 20);
    std::printf("20 x Left at the start (changes nothing): %.1f ms; 20 x Right: %.1f ms; ratio %.2f (goal <= 1)\n",
        unchanged, moving, moving > 0 ? unchanged / moving : 0.0);

    session->closeDiscardingChanges();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
