#define LOK_USE_UNSTABLE_API
#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <LibreOfficeKit/LibreOfficeKitInit.h>

#include "vexo/LokBackend.h"

#include "vexo/CsvFile.h"
#include "vexo/EditCount.h"
#include "vexo/LokPayload.h"
#include "vexo/PlainTextFile.h"

#include "platform/base/Exception.h"
#include "platform/base/FileManager.h"
#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"


#include <link.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace vexo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double TwipsPerPoint = 20.0;
// A spreadsheet's used area can be enormous; a page never shows more than this.
constexpr long MaxPartTwips = 20 * 16838;
// Key codes and modifiers of the office's key events.
constexpr int KeyDown = 1024;
constexpr int KeyUp = 1025;
constexpr int KeyLeft = 1026;
constexpr int KeyRight = 1027;
constexpr int KeyHome = 1028;
constexpr int KeyEnd = 1029;
constexpr int KeyPageUp = 1030;
constexpr int KeyPageDown = 1031;
constexpr int KeyReturn = 1280;
constexpr int KeyEscape = 1281;
constexpr int KeyTab = 1282;
constexpr int KeyBackspace = 1283;
constexpr int KeyDelete = 1286;
constexpr int ModifierShift = 4096;
constexpr int ModifierControl = 8192;
// The office sends what one key did in several reports a few milliseconds
// apart; this long without one ends them.
constexpr long ReportPauseMs = 8;
// The margin shown around a spreadsheet's cells with content, and the least
// it shows of a sheet: a default column and two default rows past the last
// cell, at least five columns and twenty rows.
constexpr double SheetMarginWidth = 1280;
constexpr double SheetMarginHeight = 2 * 255;
constexpr double SheetMinimumWidth = 5 * 1280;
constexpr double SheetMinimumHeight = 20 * 255;

std::string takeString(char* text)
{
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string fileUrl(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string lowerExtension(const std::string& path)
{
    auto extension = platform::Path::pathExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The nearest format the office writes for extensions it has no filter of its own for.
std::string familyFormat(const std::string& extension)
{
    static const std::vector<std::pair<std::vector<std::string>, std::string>> families {
        { { "docm", "dotx", "dotm" }, "docx" },
        { { "dot" }, "doc" },
        { { "xlsm", "xltx", "xltm", "xlsb" }, "xlsx" },
        { { "xlt" }, "xls" },
        { { "pptm", "potx", "potm", "ppsx", "ppsm" }, "pptx" },
        { { "pot", "pps" }, "ppt" },
        { { "jpeg", "jpe" }, "jpg" },
        { { "tif" }, "tiff" },
    };
    for (auto& [members, format] : families) {
        if (std::find(members.begin(), members.end(), extension) != members.end())
            return format;
    }
    return {};
}

// BGRA or RGBA, premultiplied as the office paints, to straight RGBA.
void toStraightRgba(std::vector<std::uint8_t>& pixels, bool bgra)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::uint8_t* p = &pixels[i];
        if (bgra)
            std::swap(p[0], p[2]);
        unsigned alpha = p[3];
        if (alpha == 0 || alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
    }
}

// The office writes its comma-separated output in UTF-8, comma and double
// quote, every value as shown, to be read back by CsvFile.
constexpr const char* CsvExportOptions = "44,34,76,1,,0,false,true,true,false,false";

std::string readBytes(const std::string& path)
{
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    return contents ? std::string(contents->begin(), contents->end()) : std::string();
}

void keepExitHandlerLast();

}  // namespace

// The engine thread and the office it owns.
class LokEngine : public std::enable_shared_from_this<LokEngine> {
public:
    using Task = std::function<void()>;

    ~LokEngine() { stop(); }

    // Starts the engine thread, whose first task starts the office; tasks
    // posted meanwhile run after it. Returns at once.
    void startOffice(const std::string& installPath, const std::string& profilePath, std::string importPath)
    {
        importPath_ = std::move(importPath);
        starting_ = true;
        thread_ = std::thread([this] { loop(); });
        post([this, installPath, profilePath] {
            // However the start fails, it ends: those waiting for it go on.
            try {
                office_ = lok::lok_cpp_init(installPath.c_str(), fileUrl(profilePath).c_str());
                if (office_) {
                    // Asked for a password, the office reports it here instead of
                    // failing without a reason; the load is then refused.
                    office_->setOptionalFeatures(LOK_FEATURE_DOCUMENT_PASSWORD);
                    office_->registerCallback(&LokEngine::officeCallback, this);
                } else {
                    fail("LibreOffice could not be started from " + installPath + ".");
                }
            } catch (const std::exception& exception) {
                fail("LibreOffice could not be started from " + installPath + ": " + exception.what());
            }
            // The exit handler goes after those of the libraries the start loaded
            // before anyone waiting for the start may end the process.
            keepExitHandlerLast();
            {
                std::lock_guard lock(mutex_);
                starting_ = false;
            }
            startEnded_.notify_all();
        }, Awaited::No);
    }

    // Blocks until the office's start has ended.
    void awaitStart()
    {
        std::unique_lock lock(mutex_);
        startEnded_.wait(lock, [this] { return !starting_; });
    }

    std::optional<platform::Exception> failure() const
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }

    // Runs on the engine thread, in order. The main queue counts it as work in
    // flight until its results have been posted.
    void post(Task task) { post(std::move(task), Awaited::Yes); }

    // The office's start runs without being awaited: nobody waits for it
    // until they open a document, whose own work is awaited then.
    enum class Awaited { No, Yes };
    void post(Task task, Awaited awaited)
    {
        if (awaited == Awaited::Yes)
            platform::MainQueue::main().beginExternalWork();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back({ std::move(task), awaited });
        }
        wake_.notify_one();
    }

    // Whether tasks wait behind the one running.
    bool hasWaitingTasks() const
    {
        std::lock_guard lock(mutex_);
        return !tasks_.empty();
    }

    lok::Office* office() const { return office_; }

    // Whether the office asked for a password since the last call (engine thread).
    bool takePasswordRequest() { return passwordRequested_.exchange(false); }

    // A fresh file path for converted imports (engine thread only).
    std::string importFile(const std::string& extension)
    {
        std::error_code ignored;
        std::filesystem::create_directories(importPath_, ignored);
        return platform::Path::appendingPathComponent(importPath_, "import-" + std::to_string(++imports_) + "." + extension);
    }

    void stop()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            // The office itself is left running: destroying it before the
            // process's static destructors makes its own libraries free their
            // type tables twice at exit.
            stopping_ = true;
        }
        wake_.notify_one();
        std::unique_lock lock(mutex_);
        // An office stuck in its own loop must not keep the process from ending.
        if (stopped_.wait_for(lock, std::chrono::seconds(10), [this] { return finished_; })) {
            lock.unlock();
            thread_.join();
        } else {
            thread_.detach();
        }
    }

private:
    // Runs on the office's own thread: nothing may leave it.
    static void officeCallback(int type, const char* payload, void* data) noexcept
    {
        auto* engine = static_cast<LokEngine*>(data);
        if (type == LOK_CALLBACK_DOCUMENT_PASSWORD) {
            engine->passwordRequested_ = true;
            engine->office_->setDocumentPassword(payload, nullptr);
        }
    }

    void loop()
    {
        for (;;) {
            std::pair<Task, Awaited> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
                if (tasks_.empty()) {
                    finished_ = true;
                    stopped_.notify_all();
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Each task guards its own work and reports its failure; this
            // keeps the thread, and the program, alive should one not.
            try {
                task.first();
            } catch (const std::exception& exception) {
                std::cerr << "orvanta: an engine task failed: " << exception.what() << std::endl;
            } catch (...) {
                std::cerr << "orvanta: an engine task failed" << std::endl;
            }
            keepExitHandlerLast();
            if (task.second == Awaited::Yes)
                platform::MainQueue::main().endExternalWork();
        }
    }

    void fail(const std::string& reason);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stopped_;
    std::deque<std::pair<Task, Awaited>> tasks_;
    bool stopping_ = false;
    bool finished_ = false;
    std::optional<platform::Exception> failure_;
    bool starting_ = false;
    std::condition_variable startEnded_;
    lok::Office* office_ = nullptr;
    std::atomic<bool> passwordRequested_ { false };
    std::string importPath_;
    int imports_ = 0;
};

namespace {

class LokDocument;

// What the office's callbacks for one view may touch, from the office's own
// threads: a weak link back, and what the engine thread waits on.
struct CallbackBridge {
    std::weak_ptr<LokDocument> document;
    std::atomic<std::int64_t> lastCallbackMs { 0 };
    std::mutex mutex;
    std::condition_variable reported;
    // The latest cell cursor, and how many have been reported.
    std::string cellCursor;
    int cellReports = 0;
    // The latest cell or text selection.
    std::string selection;
    // What input did: where the text or cell cursor was last reported, and
    // how many times part of the pages was redrawn.
    std::string cursor;
    int redraws = 0;

    // Waits until done() holds (checked under the lock) or the time is up.
    template <typename Done>
    bool waitUntil(Clock::time_point deadline, Done done)
    {
        std::unique_lock lock(mutex);
        return reported.wait_until(lock, deadline, done);
    }
    // In a presentation: the selected shape ("EMPTY" for none, guarded by
    // mutex), and whether text is being edited with its cursor shown.
    std::string shapeSelection = "EMPTY";
    std::atomic<int> shapeReports { 0 };
    std::atomic<bool> textCursorShown { false };
};

void officeCallback(int type, const char* payload, void* data);

// Kinds of shape (the office's object kinds) that hold no text of their own:
// groups, lines, connectors, dimension lines, pictures, embedded objects,
// media and tables.
bool holdsText(int kind)
{
    static const std::vector<int> textless { 1, 2, 9, 10, 12, 22, 23, 24, 26, 34, 35 };
    return std::find(textless.begin(), textless.end(), kind) == textless.end();
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The engine thread's side of a document. Only the engine thread touches it.
struct EngineDocument {
    std::string path;
    lok::Document* doc = nullptr;
    int type = LOK_DOCTYPE_OTHER;
    // A presentation's slides other than the one shown are drawn in views of
    // their own, one per slide: showing another slide in the user's view,
    // even for a moment, ends the editing of a text box there and drops the
    // shape selected, and the typing that follows goes nowhere. The office
    // takes each key or tap it was given later, on its own thread, and first
    // makes the view it was given in the current one again; moving a view to
    // another slide while the office still holds input could so move the
    // user's view instead. A slide's view is therefore placed only once the
    // input has settled, and drawing in a placed view needs no move at all.
    int userView = -1;
    std::vector<std::pair<int, int>> slideViews;  // (slide, view), least recently drawn first
    bool bgra = true;
    std::vector<PageRect> pages;  // in twips
    // Per sheet, the cells with content as far as known, in twips.
    std::map<int, PageRect> usedAreas;
    bool inputPending = false;
    // Typing the office has not reported drawn yet: the count of redraws it
    // was typed at, and until when it is awaited (see LokDocument::typeText).
    struct Undrawn {
        int redrawsBefore = 0;
        Clock::time_point deadline;
    };
    std::optional<Undrawn> undrawn;
    std::unique_ptr<CallbackBridge> bridge;
    // A comma-separated or plain text file is handed to the office in a form
    // of our own and written back in its own form (see CsvFile, PlainTextFile).
    std::optional<CsvFile> csv;
    CsvFile::Cells csvCellsAsRead;
    std::optional<PlainTextFile> text;
    // The callbacks of the views made to measure sheets; kept until the
    // document closes, as the office may still be reporting to it.
    std::unique_ptr<CallbackBridge> probe;

    ~EngineDocument() { close(); }

    void close()
    {
        if (!doc)
            return;
        doc->registerCallback(nullptr, nullptr);
        delete doc;
        doc = nullptr;
        bridge.reset();
        probe.reset();
    }

    // Input goes to the user's view.
    void toUserView()
    {
        if (userView >= 0 && doc->getView() != userView)
            doc->setView(userView);
    }

    void rememberUserView()
    {
        if (type == LOK_DOCTYPE_PRESENTATION)
            userView = doc->getView();
    }

    // The view that shows the slide, placed there if none does yet; -1 when
    // the office makes no view.
    int slideView(int part)
    {
        constexpr std::size_t MostSlideViews = 8;
        auto found = std::find_if(slideViews.begin(), slideViews.end(), [part](auto& entry) { return entry.first == part; });
        if (found != slideViews.end()) {
            std::rotate(found, found + 1, slideViews.end());
            return slideViews.back().second;
        }
        settle();
        int view = -1;
        // A view whose slide is no longer known is placed again first.
        auto unplaced = std::find_if(slideViews.begin(), slideViews.end(), [](auto& entry) { return entry.first < 0; });
        if (unplaced != slideViews.end()) {
            view = unplaced->second;
            slideViews.erase(unplaced);
        } else if (slideViews.size() < MostSlideViews) {
            view = doc->createView();
            if (view < 0 || view == userView) {
                toUserView();
                return -1;
            }
        } else {
            view = slideViews.front().second;
            slideViews.erase(slideViews.begin());
        }
        doc->setView(view);
        if (doc->getPart() != part)
            doc->setPart(part);
        toUserView();
        slideViews.emplace_back(part, view);
        return view;
    }

    void paintPart(unsigned char* pixels, std::int64_t part, int pixelWidth, int pixelHeight, int x, int y, int width,
        int height)
    {
        toUserView();
        int view = userView >= 0 && part != doc->getPart() ? slideView(static_cast<int>(part)) : -1;
        if (view >= 0) {
            // Should the office make the user's view current again before
            // this draws, it draws in the view that shows the slide itself.
            // Now and then, while the office takes input in the user's view,
            // it draws nothing at all there; a slide is never wholly
            // transparent, so such a frame is drawn once more.
            std::size_t bytes = static_cast<std::size_t>(pixelWidth) * pixelHeight * 4;
            for (int attempt = 0; attempt < 2; ++attempt) {
                doc->setView(view);
                doc->paintPartTile(pixels, static_cast<int>(part), pixelWidth, pixelHeight, x, y, width, height);
                toUserView();
                if (std::any_of(pixels, pixels + bytes, [](unsigned char byte) { return byte != 0; }))
                    break;
            }
            return;
        }
        doc->paintPartTile(pixels, static_cast<int>(part), pixelWidth, pixelHeight, x, y, width, height);
    }

    void countPages()
    {
        auto previousParts = pages.size();
        pages.clear();
        if (type == LOK_DOCTYPE_TEXT) {
            std::istringstream rects(takeString(doc->getPartPageRectangles()));
            std::string rect;
            while (std::getline(rects, rect, ';')) {
                PageRect page;
                char comma;
                std::istringstream values(rect);
                if (values >> page.x >> comma >> page.y >> comma >> page.width >> comma >> page.height)
                    pages.push_back(page);
            }
            return;
        }
        int parts = doc->getParts();
        if (type == LOK_DOCTYPE_PRESENTATION) {
            // Every slide of a presentation has the presentation's one size;
            // the slide shown is left as it is.
            long width = 0, height = 0;
            doc->getDocumentSize(&width, &height);
            // Slides added or removed move the others: the views drawing
            // them are placed again when next drawn.
            if (static_cast<std::size_t>(parts) != previousParts)
                for (auto& entry : slideViews)
                    entry.first = -1;
            for (int part = 0; part < parts; ++part)
                pages.push_back({ 0, 0, std::clamp(double(width), 1.0, double(MaxPartTwips)),
                    std::clamp(double(height), 1.0, double(MaxPartTwips)) });
            return;
        }
        int current = doc->getPart();
        for (int part = 0; part < parts; ++part) {
            doc->setPart(part);
            long width = 0, height = 0;
            doc->getDocumentSize(&width, &height);
            PageRect page { 0, 0, double(width), double(height) };
            if (type == LOK_DOCTYPE_SPREADSHEET)
                page = sheetArea(part, page);
            pages.push_back({ 0, 0, std::clamp(page.width, 1.0, double(MaxPartTwips)),
                std::clamp(page.height, 1.0, double(MaxPartTwips)) });
        }
        if (parts > 0)
            doc->setPart(std::clamp(current, 0, parts - 1));
    }

    // A sheet's whole area is mostly empty cells, drawn so small that its
    // content cannot be read; a sheet shows its cells with content and a
    // margin. The last of them is found once; later the area grows to take in
    // the cell cursor wherever the user moves or types.
    PageRect sheetArea(int part, PageRect whole)
    {
        if (!usedAreas.count(part)) {
            usedAreas[part] = cellsWithContent(part);
        } else if (auto cell = LokPayload::rectangles(cellCursor()); !cell.empty() && part == doc->getPart()) {
            auto& used = usedAreas[part];
            used.width = std::max(used.width, cell[0].x + cell[0].width);
            used.height = std::max(used.height, cell[0].y + cell[0].height);
        }
        auto& used = usedAreas[part];
        return { 0, 0, std::min(whole.width, std::max(SheetMinimumWidth, used.width + SheetMarginWidth)),
            std::min(whole.height, std::max(SheetMinimumHeight, used.height + SheetMarginHeight)) };
    }

    std::string cellCursor()
    {
        std::lock_guard lock(bridge->mutex);
        return bridge->cellCursor;
    }

    // The area from the first cell to the last cell with content, found by
    // going there (Ctrl+End) in a view made for this and closed again: the
    // user's view, and the cell cursor the file keeps, stay where they are.
    // Empty when the office makes no view or tells no cell.
    PageRect cellsWithContent(int part)
    {
        int shownView = doc->getView();
        int probeView = doc->createView();
        if (probeView < 0 || probeView == shownView)
            return {};
        doc->setView(probeView);
        if (!probe)
            probe = std::make_unique<CallbackBridge>();
        {
            std::lock_guard lock(probe->mutex);
            probe->selection.clear();
        }
        doc->registerCallback(&officeCallback, probe.get());
        if (doc->getPart() != part)
            doc->setPart(part);
        // The office reports no cursor that stays where it was, and the new
        // view's report of where it opened comes whenever the office likes:
        // no cursor report tells that the key was taken. From the last cell,
        // one row down with Shift held always selects two cells, which the
        // office reports once it has taken both keys. The last cell is the
        // selection's upper one.
        for (int key : { KeyEnd | ModifierControl, KeyDown | ModifierShift }) {
            doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, 0, key);
            doc->postKeyEvent(LOK_KEYEVENT_KEYUP, 0, key);
        }
        probe->waitUntil(Clock::now() + std::chrono::seconds(2),
            [&] { return !LokPayload::rectangles(probe->selection).empty(); });
        std::vector<PageRect> selected;
        {
            std::lock_guard lock(probe->mutex);
            selected = LokPayload::rectangles(probe->selection);
        }
        auto cursor = LokPayload::rectangles(probeCellCursor());
        doc->destroyView(probeView);
        doc->setView(shownView);
        if (cursor.empty())
            return {};
        // The cursor stands on one of the two cells; on the lower one, the
        // last cell ends where it begins.
        auto right = cursor[0].x + cursor[0].width;
        auto bottom = cursor[0].y + cursor[0].height;
        if (!selected.empty() && cursor[0].y > selected[0].y) {
            right = std::max(right, selected[0].x + selected[0].width);
            bottom = cursor[0].y;
        }
        return { 0, 0, right, bottom };
    }

    // The current view's cell cursor, as the office tells it when asked.
    std::string probeCellCursor()
    {
        return LokPayload::commandValues(takeString(doc->getCommandValues(".uno:CellCursor")));
    }

    // Key and paste events run later on the office's own thread. Before reading
    // the document, wait until its callbacks have been quiet for a moment, so
    // that what was typed is in it.
    void settle()
    {
        if (!inputPending || !doc)
            return;
        inputPending = false;
        auto deadline = Clock::now() + std::chrono::seconds(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        while (Clock::now() < deadline && nowMs() - bridge->lastCallbackMs.load() < 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    void mouse(int type, PagePoint point, int modifiers = 0)
    {
        if (point.page < 0 || point.page >= static_cast<std::int64_t>(pages.size()))
            return;
        toUserView();
        int x = static_cast<int>(pages[point.page].x + point.x * TwipsPerPoint);
        int y = static_cast<int>(pages[point.page].y + point.y * TwipsPerPoint);
        doc->postMouseEvent(type, x, y, 1, 1, modifiers);
        inputPending = true;
    }

    // What the office has reported so far: where the cursor was last
    // reported, and how many times part of the pages was redrawn.
    struct Reports {
        std::string cursor;
        int redraws = 0;
    };

    Reports reports()
    {
        std::lock_guard lock(bridge->mutex);
        return { bridge->cursor, bridge->redraws };
    }

    // Waits, at most until the deadline, for the office's report of a key:
    // the cursor reported somewhere new, or for a key that edits, part of the
    // pages redrawn; then for the rest of that report, which the office sends
    // in parts, until a short pause.
    void awaitReport(const Reports& before, bool moves, Clock::time_point deadline)
    {
        bool reported = bridge->waitUntil(deadline, [&] {
            return bridge->cursor != before.cursor || (!moves && bridge->redraws > before.redraws);
        });
        while (reported && Clock::now() < deadline && nowMs() - bridge->lastCallbackMs.load() < ReportPauseMs)
            bridge->waitUntil(Clock::now() + std::chrono::milliseconds(ReportPauseMs), [] { return false; });
    }

    void key(int charCode, int keyCode)
    {
        toUserView();
        auto before = reports();
        doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, charCode, keyCode);
        doc->postKeyEvent(LOK_KEYEVENT_KEYUP, charCode, keyCode);
        inputPending = true;
        // The office takes keys in batches; a movement or deletion that
        // arrives in the same batch as the next key can act on the text as it
        // was before (a Down then lost, a Delete done twice). So the next key
        // waits for the office's report of what this one did. A key that
        // changes nothing (Left at the start) is reported by nothing, hence
        // the bound. Characters go on at once (see typeCharacters).
        if (keyCode != 0) {
            bool moves = charCode == 0 && (keyCode & ~(ModifierShift | ModifierControl)) != KeyDelete;
            awaitReport(before, moves, Clock::now() + std::chrono::milliseconds(250));
        }
    }

    // Types the characters, a new line as Return and a tab as Tab; true when
    // there were characters, which are not awaited here.
    bool typeCharacters(const std::vector<std::uint32_t>& points)
    {
        bool characters = false;
        for (auto point : points) {
            if (point == '\n') {
                key(13, KeyReturn);
            } else if (point == '\t') {
                key(9, KeyTab);
            } else {
                key(static_cast<int>(point), 0);
                characters = true;
            }
        }
        return characters;
    }

    // Whether the office has redrawn pages since the typing not yet drawn
    // and paused its reports since, or that typing is awaited no longer.
    // When mayWait, waits a few milliseconds for that.
    bool typingDrawn(bool mayWait)
    {
        if (!undrawn || Clock::now() >= undrawn->deadline)
            return true;
        int redrawsBefore = undrawn->redrawsBefore;
        constexpr long QuietMs = 30;
        constexpr long MostWaitMs = 5;
        bool drawn = reports().redraws > redrawsBefore;
        long quietMs = static_cast<long>(nowMs() - bridge->lastCallbackMs.load());
        if (drawn && quietMs >= QuietMs)
            return true;
        if (mayWait) {
            auto wait = std::chrono::milliseconds(drawn ? std::clamp(QuietMs - quietMs, 1L, MostWaitMs) : MostWaitMs);
            bridge->waitUntil(Clock::now() + wait, [&] { return !drawn && bridge->redraws > redrawsBefore; });
        }
        return false;
    }

    // What the office opens in place of the file at path: nothing when it
    // opens the file itself, an empty string when the file cannot be read.
    std::optional<std::string> prepareImport(LokEngine& engine)
    {
        auto extension = lowerExtension(path);
        if (extension != "csv" && extension != "txt")
            return std::nullopt;
        auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
        if (!contents)
            return std::string();
        std::string bytes(contents->begin(), contents->end());
        std::string imported;
        if (extension == "csv") {
            csv = CsvFile::read(bytes);
            if (!csv)
                return std::nullopt;
            imported = csv->flatSpreadsheet();
        } else {
            text = PlainTextFile::read(bytes);
            if (!text)
                return std::nullopt;
            imported = text->officeText();
        }
        auto source = engine.importFile(extension == "csv" ? "fods" : "txt");
        if (!platform::FileManager::defaultManager().createFileAtPath(source, imported))
            return std::string();
        return source;
    }

    // The office's values of the sheet, as it would write them.
    std::optional<CsvFile::Cells> officeCells(LokEngine& engine)
    {
        auto exported = engine.importFile("csv");
        if (!doc->saveAs(fileUrl(exported).c_str(), "csv", CsvExportOptions)) {
            takeString(engine.office()->getError());
            return std::nullopt;
        }
        auto bytes = readBytes(exported);
        std::error_code ignored;
        std::filesystem::remove(exported, ignored);
        return CsvFile::cells(bytes);
    }

    // Called once the office has opened what prepareImport made.
    void rememberImport(LokEngine& engine)
    {
        if (!csv)
            return;
        auto cells = officeCells(engine);
        if (cells) {
            csvCellsAsRead = std::move(*cells);
            return;
        }
        csvCellsAsRead.clear();
        for (auto& row : csv->rows()) {
            auto& values = csvCellsAsRead.emplace_back();
            for (auto& field : row)
                values.push_back(field.value);
        }
    }

    bool save(const std::string& target, const std::string& extension, std::string& error, LokEngine& engine)
    {
        bool ownForm = (csv && extension == "csv") || (text && extension == "txt");
        if (!ownForm)
            return saveAs(target, extension, error, engine.office());
        std::string bytes;
        std::optional<CsvFile::Cells> cells;
        if (csv) {
            cells = officeCells(engine);
            if (!cells) {
                error = "The sheet could not be written.";
                return false;
            }
            bytes = csv->write(csvCellsAsRead, *cells);
        } else {
            auto exported = engine.importFile("txt");
            if (!saveAs(exported, "txt", error, engine.office()))
                return false;
            bytes = text->fromOfficeText(readBytes(exported));
            std::error_code ignored;
            std::filesystem::remove(exported, ignored);
        }
        if (!platform::FileManager::defaultManager().createFileAtPath(target, bytes)) {
            error = "The file could not be written.";
            return false;
        }
        // What is saved at the document's own path is what later saves keep.
        if (target == path) {
            if (csv) {
                csv = CsvFile::read(bytes);
                csvCellsAsRead = std::move(*cells);
            } else {
                text = PlainTextFile::read(bytes);
            }
        }
        return true;
    }

    bool shapeSelected()
    {
        std::lock_guard lock(bridge->mutex);
        return !LokPayload::rectangles(bridge->shapeSelection.substr(0, bridge->shapeSelection.find('{'))).empty();
    }

    // Whether typing on the shown slide goes anywhere: into text being
    // edited, or into the selected shape, which the office then enters.
    bool slideTakesTyping() { return bridge->textCursorShown || shapeSelected(); }

    struct Shape {
        PageRect rect;  // in twips
        int kind = 0;
    };

    std::optional<Shape> selectedShape()
    {
        std::string payload;
        {
            std::lock_guard lock(bridge->mutex);
            payload = bridge->shapeSelection;
        }
        auto rects = LokPayload::rectangles(payload.substr(0, payload.find('{')));
        if (rects.empty())
            return std::nullopt;
        Shape shape { rects.front() };
        if (auto kind = payload.find("\"type\":"); kind != std::string::npos)
            shape.kind = std::atoi(payload.c_str() + kind + 7);
        return shape;
    }

    void tabToNextShape()
    {
        int before = bridge->shapeReports.load();
        key(9, KeyTab);
        auto deadline = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < deadline && bridge->shapeReports.load() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The office takes a tap inside a text box but beside its text for a tap
    // on nothing. As in other presentation programs, the box is taken: the
    // slide's shapes are visited with Tab, and the topmost one that holds
    // text and whose frame takes in the point is selected, for typing to
    // enter.
    void selectShapeAt(PagePoint point)
    {
        settle();
        if (slideTakesTyping())
            return;
        double x = point.x * TwipsPerPoint, y = point.y * TwipsPerPoint;
        constexpr int MostShapes = 100;
        std::vector<PageRect> seen;
        int match = -1;
        for (int visit = 0; visit < MostShapes; ++visit) {
            tabToNextShape();
            auto shape = selectedShape();
            // Past the last shape, Tab selects the first again or nothing.
            if (!shape || (!seen.empty() && shape->rect == seen.front()))
                break;
            seen.push_back(shape->rect);
            auto& r = shape->rect;
            if (holdsText(shape->kind) && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height)
                match = static_cast<int>(seen.size()) - 1;
        }
        // From nothing selected, Tab selects the first shape.
        key(27, KeyEscape);
        if (match < 0)
            return;
        for (int visit = 0; visit <= match; ++visit)
            tabToNextShape();
        auto shape = selectedShape();
        if (!shape || shape->rect != seen[match])
            key(27, KeyEscape);
    }


    bool saveAs(const std::string& target, const std::string& extension, std::string& error, lok::Office* office)
    {
        if (doc->saveAs(fileUrl(target).c_str(), extension.c_str(), nullptr))
            return true;
        auto family = familyFormat(extension);
        if (!family.empty() && doc->saveAs(fileUrl(target).c_str(), family.c_str(), nullptr))
            return true;
        error = takeString(office->getError());
        return false;
    }
};

std::vector<std::uint32_t> decodeUtf8(const std::string& text)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// The main thread's side of a document: what is known of it so far.
class LokDocument : public BackendDocument, public std::enable_shared_from_this<LokDocument> {
public:
    LokDocument(std::shared_ptr<LokEngine> engine, std::string path, Listener listener)
        : engine_(std::move(engine))
        , path_(std::move(path))
        , listener_(std::move(listener))
        , engineDocument_(std::make_shared<EngineDocument>())
    {
        engineDocument_->path = path_;
    }

    ~LokDocument() override { close(); }

    void load()
    {
        auto weak = weak_from_this();
        engineDocument_->bridge = std::make_unique<CallbackBridge>();
        engineDocument_->bridge->document = weak;
        onEngine([weak, engine = engine_](EngineDocument& ed) {
            std::error_code ignored;
            if (!engine->office()) {
                toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorCannotOpen); });
                return;
            }
            if (!std::filesystem::is_regular_file(ed.path, ignored)) {
                toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorFileNotFound); });
                return;
            }
            auto source = ed.prepareImport(*engine).value_or(ed.path);
            if (source.empty()) {
                toMain(weak, [](LokDocument& doc) { doc.reportError(ErrorCannotOpen); });
                return;
            }
            // In batch mode a filter that would ask the user something fails instead.
            engine->takePasswordRequest();
            ed.doc = engine->office()->documentLoad(fileUrl(source).c_str(), "Batch=true");
            if (source != ed.path) {
                std::error_code ignored;
                std::filesystem::remove(source, ignored);
            }
            if (!ed.doc) {
                takeString(engine->office()->getError());
                int code = engine->takePasswordRequest() ? ErrorPasswordProtected : ErrorCannotOpen;
                toMain(weak, [code](LokDocument& doc) { doc.reportError(code); });
                return;
            }
            ed.type = ed.doc->getDocumentType();
            ed.rememberImport(*engine);
            ed.doc->registerCallback(&officeCallback, ed.bridge.get());
            ed.doc->initializeForRendering("{}");
            ed.rememberUserView();
            ed.bgra = ed.doc->getTileMode() != LOK_TILEMODE_RGBA;
            ed.countPages();
            postPages(weak, ed, true);
        }, ErrorCannotOpen);
    }

    const std::string& path() const override { return path_; }
    std::int64_t pageCount() const override { return static_cast<std::int64_t>(pages_.size()); }
    bool isLoaded() const override { return loaded_; }
    std::optional<PageSize> pageSize(std::int64_t page) const override
    {
        if (page < 0 || page >= pageCount())
            return std::nullopt;
        return pages_[page];
    }
    bool isModified() const override { return edits_.isModified(); }
    bool isClosed() const override { return closed_; }

    void renderRegion(std::int64_t page, PageRect region, int pixelWidth, int pixelHeight,
        RenderCompletion completion) override
    {
        if (closed_ || !loaded_ || pixelWidth <= 0 || pixelHeight <= 0 || !pageSize(page)) {
            platform::MainQueue::main().async([completion = std::move(completion)] { completion(nullptr); });
            return;
        }
        onEngine([weak = weak_from_this(), page, region, pixelWidth, pixelHeight,
                     completion = std::move(completion)](EngineDocument& ed) mutable {
            std::shared_ptr<platform::Image> image;
            try {
                // No wait for typing to settle: what the office has not drawn
                // yet it reports redrawn once it has, and the page renders
                // again then.
                if (ed.doc && page < static_cast<std::int64_t>(ed.pages.size())) {
                    auto& rect = ed.pages[page];
                    int x = static_cast<int>(rect.x + region.x * TwipsPerPoint);
                    int y = static_cast<int>(rect.y + region.y * TwipsPerPoint);
                    int width = std::max(1, static_cast<int>(region.width * TwipsPerPoint));
                    int height = std::max(1, static_cast<int>(region.height * TwipsPerPoint));
                    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4);
                    if (ed.type == LOK_DOCTYPE_TEXT)
                        ed.doc->paintTile(pixels.data(), pixelWidth, pixelHeight, x, y, width, height);
                    else
                        ed.paintPart(pixels.data(), page, pixelWidth, pixelHeight, x, y, width, height);
                    toStraightRgba(pixels, ed.bgra);
                    image = std::make_shared<platform::Image>(pixelWidth, pixelHeight, std::move(pixels));
                }
            } catch (const std::exception& exception) {
                // A render that fails gives no image, as renders do when they fail.
                std::cerr << "orvanta: a page could not be drawn: " << exception.what() << std::endl;
                image.reset();
            }
            platform::MainQueue::main().post([weak, image, completion = std::move(completion)] {
                auto self = weak.lock();
                completion(self && !self->closed_ ? image : nullptr);
            });
        });
    }

    void save(ResultCompletion completion) override { write(path_, SaveResultSaved, std::move(completion)); }
    void saveTo(const std::string& path, ResultCompletion completion) override
    {
        write(path, SaveResultSaved, std::move(completion));
    }
    void exportPdf(const std::string& path, ResultCompletion completion) override
    {
        write(path, -1, std::move(completion));
    }

    void tap(std::int64_t page, double x, double y) override
    {
        drag({ page, x, y }, { page, x, y });
    }

    void drag(PagePoint from, PagePoint to) override
    {
        if (closed_ || from.page < 0 || from.page >= pageCount())
            return;
        cellEditEnded();
        // A sheet or slide is its own part; a drag stays within it.
        if (type_ != LOK_DOCTYPE_TEXT) {
            showPart(from.page);
            to.page = from.page;
        }
        onEngine([from, to](EngineDocument& ed) {
            if (!ed.doc || from.page >= static_cast<std::int64_t>(ed.pages.size()))
                return;
            ed.toUserView();
            if (ed.type != LOK_DOCTYPE_TEXT && ed.doc->getPart() != from.page)
                ed.doc->setPart(static_cast<int>(from.page));
            ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONDOWN, from);
            if (to.page != from.page || to.x != from.x || to.y != from.y)
                ed.mouse(LOK_MOUSEEVENT_MOUSEMOVE, to);
            ed.mouse(LOK_MOUSEEVENT_MOUSEBUTTONUP, to);
            if (ed.type == LOK_DOCTYPE_PRESENTATION && to.page == from.page && to.x == from.x && to.y == from.y)
                ed.selectShapeAt(from);
        });
    }

    void pressKey(EditKey key, bool extendSelection) override
    {
        // (character, key code with modifiers) of each.
        static const std::map<EditKey, std::pair<int, int>> codes { { EditKey::Return, { 13, KeyReturn } },
            { EditKey::Tab, { 9, KeyTab } }, { EditKey::Backspace, { 8, KeyBackspace } },
            { EditKey::Delete, { 0, KeyDelete } }, { EditKey::Escape, { 27, KeyEscape } },
            { EditKey::Left, { 0, KeyLeft } }, { EditKey::Right, { 0, KeyRight } }, { EditKey::Up, { 0, KeyUp } },
            { EditKey::Down, { 0, KeyDown } }, { EditKey::LineStart, { 0, KeyHome } },
            { EditKey::LineEnd, { 0, KeyEnd } }, { EditKey::PageUp, { 0, KeyPageUp } },
            { EditKey::PageDown, { 0, KeyPageDown } }, { EditKey::DocumentStart, { 0, KeyHome | ModifierControl } },
            { EditKey::DocumentEnd, { 0, KeyEnd | ModifierControl } } };
        auto code = codes.find(key);
        if (closed_ || code == codes.end())
            return;
        int keyCode = code->second.second | (extendSelection ? ModifierShift : 0);
        if (key == EditKey::Escape)
            cellEditCancelled();
        else if (key != EditKey::Backspace && key != EditKey::Delete)
            cellEditEnded();
        auto work = [charCode = code->second.first, keyCode](EngineDocument& ed) {
            if (ed.doc)
                ed.key(charCode, keyCode);
        };
        if (key == EditKey::Return || key == EditKey::Tab || key == EditKey::Backspace || key == EditKey::Delete)
            editOnEngine(std::move(work));
        else
            onEngine(std::move(work));
    }

    const EditMarks& editMarks() const override { return marks_; }

    void typeText(const std::string& utf8) override
    {
        if (utf8.empty())
            return;
        cellTyped(utf8.find_first_of("\n\t") != std::string::npos);
        editOnEngine([engine = engine_, typed = engineDocument_, points = decodeUtf8(utf8)](EngineDocument& ed) {
            if (!ed.doc)
                return;
            int redrawsBefore = ed.reports().redraws;
            if (!ed.typeCharacters(points))
                return;
            // One wait covers all typing not yet drawn: a redraw after the
            // latest keys shows the earlier ones too.
            bool awaiting = ed.undrawn.has_value();
            ed.undrawn = EngineDocument::Undrawn { redrawsBefore, Clock::now() + std::chrono::seconds(2) };
            if (!awaiting)
                awaitDrawn(engine, typed);
        });
    }

    void deleteBackward(int count) override
    {
        if (count <= 0)
            return;
        editOnEngine([count](EngineDocument& ed) {
            for (int i = 0; ed.doc && i < count; ++i)
                ed.key(8, KeyBackspace);
        });
    }

    void selectAll() override
    {
        cellEditEnded();
        onEngine([](EngineDocument& ed) {
            if (!ed.doc)
                return;
            ed.toUserView();
            ed.doc->postUnoCommand(".uno:SelectAll");
            ed.inputPending = true;
        });
    }

    void copyText(TextCompletion completion) override
    {
        if (closed_) {
            platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
            return;
        }
        onEngine([weak = weak_from_this(), completion = std::move(completion)](EngineDocument& ed) mutable {
            std::optional<std::string> text;
            try {
                if (ed.doc) {
                    ed.settle();
                    ed.toUserView();
                    char* selection = ed.doc->getTextSelection("text/plain;charset=utf-8");
                    if (selection)
                        text = takeString(selection);
                }
            } catch (const std::exception& exception) {
                std::cerr << "orvanta: the selection could not be read: " << exception.what() << std::endl;
                text.reset();
            }
            platform::MainQueue::main().post([weak, text, completion = std::move(completion)] {
                auto self = weak.lock();
                completion(self && !self->closed_ ? text : std::nullopt);
            });
        });
    }

    void pasteText(const std::string& utf8) override
    {
        if (utf8.empty())
            return;
        cellEditEnded();
        editOnEngine([utf8](EngineDocument& ed) {
            if (!ed.doc)
                return;
            ed.toUserView();
            ed.doc->paste("text/plain;charset=utf-8", utf8.data(), utf8.size());
            ed.inputPending = true;
        });
    }

    void close() override
    {
        if (closed_)
            return;
        closed_ = true;
        // The engine document outlives this object until the engine thread has
        // closed it.
        onEngine([](EngineDocument& ed) { ed.close(); });
    }

    // Runs on the office's own thread: nothing may leave it. A failure here is
    // the document's engine error.
    static void callback(int type, const char* payload, void* data) noexcept
    {
        auto* bridge = static_cast<CallbackBridge*>(data);
        try {
            takeCallback(*bridge, type, payload);
        } catch (const std::exception& exception) {
            engineFailed(bridge->document, ErrorEngineFailed, exception.what());
        } catch (...) {
            engineFailed(bridge->document, ErrorEngineFailed, "unknown failure");
        }
    }

private:
    static void takeCallback(CallbackBridge& bridge, int type, const char* payload)
    {
        bridge.lastCallbackMs = nowMs();
        std::string text = payload ? payload : "";
        if (type == LOK_CALLBACK_GRAPHIC_SELECTION) {
            std::lock_guard lock(bridge.mutex);
            bridge.shapeSelection = text;
            ++bridge.shapeReports;
        } else if (type == LOK_CALLBACK_STATE_CHANGED) {
            if (auto modified = LokPayload::modifiedStatus(text))
                toMain(bridge.document, [modified = *modified](LokDocument& doc) { doc.officeReportedModified(modified); });
        } else if (type == LOK_CALLBACK_HYPERLINK_CLICKED) {
            toMain(bridge.document, [url = LokPayload::hyperlink(text)](LokDocument& doc) {
                if (doc.listener_.link)
                    doc.listener_.link(url);
            });
        } else if (type == LOK_CALLBACK_DOCUMENT_SIZE_CHANGED) {
            toMain(bridge.document, [](LokDocument& doc) { doc.recount(); });
        } else if (type == LOK_CALLBACK_INVALIDATE_TILES) {
            toMain(bridge.document, [](LokDocument& doc) {
                if (doc.listener_.redrawn)
                    doc.listener_.redrawn();
            });
        } else if (type == LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR || type == LOK_CALLBACK_CURSOR_VISIBLE
            || type == LOK_CALLBACK_TEXT_SELECTION || type == LOK_CALLBACK_CELL_CURSOR) {
            if (type == LOK_CALLBACK_CURSOR_VISIBLE)
                bridge.textCursorShown = LokPayload::cursorVisible(text);
            toMain(bridge.document, [type, text](LokDocument& doc) { doc.officeMovedMarks(type, text); });
        }
        if (type == LOK_CALLBACK_TEXT_SELECTION) {
            {
                std::lock_guard lock(bridge.mutex);
                bridge.selection = text;
            }
            bridge.reported.notify_all();
        }
        if (type == LOK_CALLBACK_INVALIDATE_TILES || type == LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR
            || type == LOK_CALLBACK_CELL_CURSOR) {
            {
                std::lock_guard lock(bridge.mutex);
                if (type == LOK_CALLBACK_INVALIDATE_TILES)
                    ++bridge.redraws;
                else
                    bridge.cursor = text;
                if (type == LOK_CALLBACK_CELL_CURSOR) {
                    bridge.cellCursor = text;
                    ++bridge.cellReports;
                }
            }
            bridge.reported.notify_all();
        }
    }

    // Runs work on the engine thread. Whatever it throws stays there: the
    // document reports failureCode as an engine error (a load that fails so
    // fails like any other). Work that owes a completion guards itself, so
    // that the completion still comes.
    void onEngine(std::function<void(EngineDocument&)> work, int failureCode = ErrorEngineFailed)
    {
        engine_->post([weak = weak_from_this(), ed = engineDocument_, work = std::move(work), failureCode] {
            try {
                work(*ed);
            } catch (const std::exception& exception) {
                engineFailed(weak, failureCode, exception.what());
            } catch (...) {
                engineFailed(weak, failureCode, "unknown failure");
            }
        });
    }

    // Text typed into a sheet's cell changes the document only once the cell
    // takes it (Return, Tab, a move or tap elsewhere); Escape cancels it. A
    // cell edit begun on an unchanged document and cancelled so leaves it
    // unchanged. withCommit: the text itself ends the edit (a line end or tab).
    void cellTyped(bool withCommit)
    {
        if (type_ != LOK_DOCTYPE_SPREADSHEET || withCommit) {
            cellEditEnded();
            return;
        }
        if (!cellEditBase_ && !cellEditing_ && !edits_.isModified())
            cellEditBase_ = edits_.taken();
        cellEditing_ = true;
    }

    void cellEditEnded()
    {
        cellEditing_ = false;
        cellEditBase_.reset();
    }

    void cellEditCancelled()
    {
        if (cellEditing_ && cellEditBase_) {
            takenBack_ += edits_.taken() - *cellEditBase_;
            edits_.undoneTo(*cellEditBase_);
            publishModified();
        }
        cellEditEnded();
    }

    // Work that changes the document. A slide takes it only where text is
    // edited or a shape is selected; elsewhere the keys go nowhere, and the
    // document is not marked as changed.
    void editOnEngine(std::function<void(EngineDocument&)> work)
    {
        if (closed_)
            return;
        if (type_ != LOK_DOCTYPE_PRESENTATION) {
            edited();
            onEngine(std::move(work));
            return;
        }
        onEngine([weak = weak_from_this(), work = std::move(work)](EngineDocument& ed) {
            if (!ed.doc)
                return;
            ed.settle();
            if (!ed.slideTakesTyping())
                return;
            work(ed);
            toMain(weak, [](LokDocument& doc) { doc.edited(); });
        });
    }

    // The office draws typed characters later, on its own thread. Until it
    // has reported them drawn, a check waits for that on the engine thread,
    // always behind the other work there, so the pages reported redrawn are
    // drawn at once; the main queue meanwhile counts the typing as work in
    // flight, and what waits for the program to settle (a look at the
    // screen, the quit) does not come before the text is drawn. Typing that
    // goes nowhere is reported by nothing, hence the bound. One check runs
    // per document, for all its typing not yet drawn.
    static void awaitDrawn(std::shared_ptr<LokEngine> engine, std::shared_ptr<EngineDocument> ed)
    {
        engine->post([engine, ed] {
            if (!ed->doc || ed->typingDrawn(!engine->hasWaitingTasks())) {
                ed->undrawn.reset();
                return;
            }
            awaitDrawn(engine, ed);
        });
    }

    static void engineFailed(const std::weak_ptr<LokDocument>& weak, int code, const char* what) noexcept
    {
        try {
            std::cerr << "orvanta: the engine failed on a document: " << what << std::endl;
            toMain(weak, [code](LokDocument& doc) { doc.reportError(code); });
        } catch (...) {
            // Not even the report could be made; the document goes on as it is.
        }
    }

    static void toMain(std::weak_ptr<LokDocument> weak, std::function<void(LokDocument&)> work)
    {
        platform::MainQueue::main().post([weak = std::move(weak), work = std::move(work)] {
            auto self = weak.lock();
            if (self && !self->closed_)
                work(*self);
        });
    }

    static void postPages(std::weak_ptr<LokDocument> weak, const EngineDocument& ed, bool complete)
    {
        int part = ed.type == LOK_DOCTYPE_TEXT ? 0 : ed.doc->getPart();
        toMain(std::move(weak), [rects = ed.pages, type = ed.type, part, complete](LokDocument& doc) {
            doc.type_ = type;
            doc.currentPart_ = part;
            doc.setPages(rects, complete);
        });
    }

    void setPages(std::vector<PageRect> rects, bool complete)
    {
        std::vector<PageSize> sizes;
        for (auto& page : rects)
            sizes.push_back({ page.width / TwipsPerPoint, page.height / TwipsPerPoint });
        pageRects_ = std::move(rects);
        bool changed = sizes != pages_ || (complete && !loaded_);
        pages_ = std::move(sizes);
        loaded_ = loaded_ || complete;
        if (changed && listener_.progress)
            listener_.progress(pageCount(), loaded_);
        publishMarks();
    }

    void showPart(std::int64_t part)
    {
        if (currentPart_ == part)
            return;
        currentPart_ = part;
        // The office moves its marks to the part as it shows it; until then
        // they belong to the part left.
        caret_.reset();
        cellCursor_.reset();
        cellCursorHidden_ = false;
        selection_.clear();
        publishMarks();
    }

    void officeMovedMarks(int type, const std::string& payload)
    {
        auto rects = LokPayload::rectangles(payload);
        switch (type) {
        case LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR:
            caret_ = rects.empty() ? std::nullopt : std::optional<PageRect>(rects.front());
            break;
        case LOK_CALLBACK_CURSOR_VISIBLE:
            caretVisible_ = LokPayload::cursorVisible(payload);
            break;
        case LOK_CALLBACK_TEXT_SELECTION:
            selection_ = rects;
            break;
        case LOK_CALLBACK_CELL_CURSOR:
            // The office hides its cell cursor while a cell is edited; the
            // frame stays on that cell (see publishMarks).
            cellCursorHidden_ = rects.empty();
            if (!rects.empty())
                cellCursor_ = rects.front();
            break;
        }
        publishMarks();
    }

    // From the office's twips to a page's points: a text document's pages
    // stand one below the other, any other document shows one part at a time.
    std::optional<PageMark> toPageMark(const PageRect& rect) const
    {
        if (pageRects_.empty())
            return std::nullopt;
        std::int64_t page = type_ == LOK_DOCTYPE_TEXT ? 0 : currentPart_;
        if (type_ == LOK_DOCTYPE_TEXT) {
            while (page + 1 < static_cast<std::int64_t>(pageRects_.size()) && rect.y >= pageRects_[page + 1].y)
                ++page;
        }
        if (page < 0 || page >= static_cast<std::int64_t>(pageRects_.size()))
            return std::nullopt;
        auto& origin = pageRects_[page];
        return PageMark { page, { (rect.x - origin.x) / TwipsPerPoint, (rect.y - origin.y) / TwipsPerPoint,
                                    rect.width / TwipsPerPoint, rect.height / TwipsPerPoint } };
    }

    void publishMarks()
    {
        EditMarks marks;
        if (caret_ && caretVisible_)
            marks.caret = toPageMark(*caret_);
        // A cell being edited keeps its frame around the text cursor; without
        // one, a hidden cell cursor means nothing is current (a shape is).
        if (cellCursor_ && (!cellCursorHidden_ || marks.caret))
            marks.cellCursor = toPageMark(*cellCursor_);
        for (auto& rect : selection_) {
            if (auto mark = toPageMark(rect))
                marks.selection.push_back(*mark);
        }
        if (marks == marks_)
            return;
        marks_ = std::move(marks);
        if (listener_.marks)
            listener_.marks(marks_);
    }

    void recount()
    {
        if (recountQueued_)
            return;
        recountQueued_ = true;
        onEngine([weak = weak_from_this()](EngineDocument& ed) {
            if (!ed.doc)
                return;
            ed.settle();
            ed.countPages();
            postPages(weak, ed, true);
            toMain(weak, [](LokDocument& doc) { doc.recountQueued_ = false; });
        });
    }

    void reportError(int code)
    {
        if (listener_.error)
            listener_.error(code);
    }

    void publishModified()
    {
        bool modified = edits_.isModified();
        if (reportedModified_ == modified)
            return;
        reportedModified_ = modified;
        if (listener_.modified)
            listener_.modified(modified);
    }

    // The office reports the modified state only when it changes, and a save
    // through the kit does not clear it, so the document counts edits itself.
    void edited()
    {
        if (closed_)
            return;
        edits_.edited();
        publishModified();
    }

    // The office tells of the document's change once, when its own flag
    // turns (a save through the kit leaves the flag set), and that report can
    // come well after the edit it tells of, even after the save that wrote
    // it. Edits the document counted itself and that still stand account for
    // it; without them it is an edit the document did not see itself (a
    // command, a form control). Its saying the document is unchanged is not
    // trusted: its first such report after loading can arrive after the
    // first typing, and a save is told by its own completion.
    void officeReportedModified(bool modified)
    {
        if (modified && edits_.taken() == takenBack_)
            edited();
    }

    // pdfResult -1 exports PDF; otherwise saves in the target's own format.
    void write(const std::string& target, int mode, ResultCompletion completion)
    {
        bool pdf = mode < 0;
        if (closed_ || !loaded_) {
            int error = closed_ ? ErrorSessionClosed : ErrorNotLoaded;
            platform::MainQueue::main().async([completion = std::move(completion), error] { completion(SaveResultRefused, error); });
            return;
        }
        bool own = !pdf && target == path_;
        auto extension = pdf ? std::string("pdf") : lowerExtension(target);
        if (extension.empty())
            extension = lowerExtension(path_);
        // A save writes what was typed before it was asked for; what comes
        // after runs on the engine thread after it and stays unsaved.
        auto count = edits_.taken();
        onEngine([weak = weak_from_this(), engine = engine_, target, extension, pdf, own, count,
                     completion = std::move(completion)](EngineDocument& ed) mutable {
            int result = SaveResultRefused;
            int error = ErrorSessionClosed;
            if (ed.doc) {
                bool ok = false;
                try {
                    ed.settle();
                    std::string message;
                    ok = pdf ? ed.saveAs(target, extension, message, engine->office())
                             : ed.save(target, extension, message, *engine);
                } catch (const std::exception& exception) {
                    std::cerr << "orvanta: the engine failed to write " << target << ": " << exception.what() << std::endl;
                }
                result = ok ? SaveResultSaved : SaveResultFailed;
                error = ok ? ErrorNone : pdf ? ErrorExportFailed : ErrorSaveFailed;
            }
            platform::MainQueue::main().post([weak, own, count, result, error, completion = std::move(completion)] {
                auto self = weak.lock();
                if (self && !self->closed_ && own && result == SaveResultSaved) {
                    self->edits_.saved(count);
                    self->publishModified();
                }
                completion(result, error);
            });
        });
    }

    std::shared_ptr<LokEngine> engine_;
    std::string path_;
    Listener listener_;
    std::shared_ptr<EngineDocument> engineDocument_;
    std::vector<PageSize> pages_;
    // What the office last reported, in its twips.
    std::vector<PageRect> pageRects_;
    int type_ = LOK_DOCTYPE_OTHER;
    std::int64_t currentPart_ = 0;
    std::optional<PageRect> caret_;
    bool caretVisible_ = true;
    std::optional<PageRect> cellCursor_;
    bool cellCursorHidden_ = false;
    std::vector<PageRect> selection_;
    EditMarks marks_;
    bool loaded_ = false;
    EditCount edits_;
    bool reportedModified_ = false;
    bool closed_ = false;
    bool recountQueued_ = false;
    // While text is typed into a sheet's cell: whether it is, and the edit
    // count before it when the document was unchanged then.
    bool cellEditing_ = false;
    std::optional<std::uint64_t> cellEditBase_;
    // How many of the counted edits were taken back (cell edits cancelled),
    // never having changed the document for the office.
    std::uint64_t takenBack_ = 0;
};

void officeCallback(int type, const char* payload, void* data)
{
    LokDocument::callback(type, payload, data);
}

std::mutex sharedMutex;
std::shared_ptr<LokBackend> sharedBackend;
std::optional<platform::Exception> sharedFailure;
std::shared_ptr<LokEngine> sharedEngine;

// Runs at exit before the office's libraries destroy their statics. Those
// destructors race with the office's own thread (or, once the office is
// destroyed, free their tables twice), so the process ends here, with its status,
// once the engine thread has finished and the standard streams are flushed.
void endProcessWithOffice(int status, void*)
{
    if (sharedEngine)
        sharedEngine->stop();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Exit handlers run last registered first. Libraries the office loads as it
// works (a filter, the signature code) register handlers of their own that tear
// down what the office's running thread still uses, which then aborts with an
// application error message. So whenever more libraries are loaded, the
// handler that ends the process is registered again, to run before theirs.
void keepExitHandlerLast()
{
    static std::mutex mutex;
    static std::size_t knownObjects = 0;
    std::size_t objects = 0;
    dl_iterate_phdr([](dl_phdr_info*, std::size_t, void* count) {
        ++*static_cast<std::size_t*>(count);
        return 0;
    }, &objects);
    std::lock_guard lock(mutex);
    if (objects <= knownObjects)
        return;
    knownObjects = objects;
    on_exit(endProcessWithOffice, nullptr);
}

}  // namespace

// The office cannot restart within a process: a failure stays, and every later
// request for the backend raises it again.
void LokEngine::fail(const std::string& reason)
{
    platform::Exception failure("VEXOLibException", reason);
    {
        std::lock_guard lock(mutex_);
        failure_ = failure;
    }
    std::lock_guard lock(sharedMutex);
    sharedFailure = failure;
}

std::shared_ptr<LokBackend> LokBackend::shared(const std::string& temporaryPath)
{
    std::lock_guard lock(sharedMutex);
    if (sharedBackend)
        return sharedBackend;
    if (sharedFailure)
        throw *sharedFailure;
    // Starting the office takes seconds, so it happens on the engine thread; a
    // missing installation is the one failure that can be told at once.
    auto install = installPath();
    std::error_code ignored;
    if (!std::filesystem::exists(platform::Path::appendingPathComponent(install, "libmergedlo.so"), ignored)
        && !std::filesystem::exists(platform::Path::appendingPathComponent(install, "libsofficeapp.so"), ignored)) {
        sharedFailure = platform::Exception("VEXOLibException", "LibreOffice could not be started from " + install + ".");
        throw *sharedFailure;
    }
    // The queue must outlive the engine thread, which posts to it until it stops.
    platform::MainQueue::main();
    auto root = temporaryPath.empty() ? std::filesystem::temp_directory_path().string() : temporaryPath;
    auto profile = platform::Path::appendingPathComponent(root, "office-profile");
    std::filesystem::create_directories(profile, ignored);
    auto engine = std::make_shared<LokEngine>();
    engine->startOffice(install, profile, platform::Path::appendingPathComponent(root, "imports"));
    sharedEngine = engine;
    keepExitHandlerLast();
    sharedBackend = std::make_shared<LokBackend>(engine);
    return sharedBackend;
}

LokBackend::LokBackend(std::shared_ptr<LokEngine> engine)
    : engine_(std::move(engine))
{
}

std::shared_ptr<BackendDocument> LokBackend::open(const std::string& path, BackendDocument::Listener listener)
{
    auto document = std::make_shared<LokDocument>(engine_, path, std::move(listener));
    document->load();
    return document;
}

void LokBackend::whenStarted(std::function<void()> started)
{
    // The office starts in the engine thread's first task, so anything queued
    // behind it runs once starting has ended.
    engine_->post([started = std::move(started)] { platform::MainQueue::main().post(started); },
        LokEngine::Awaited::No);
}

void LokBackend::awaitStart()
{
    engine_->awaitStart();
}

std::optional<platform::Exception> LokBackend::startFailure() const
{
    return engine_->failure();
}

std::string LokBackend::installPath()
{
    if (const char* path = std::getenv("ORVANTA_LOK_PATH"); path && *path)
        return path;
    return "/usr/lib/libreoffice/program";
}

}  // namespace vexo

