#include "vexo/LokEngine.h"

#include <LibreOfficeKit/LibreOfficeKitInit.h>

#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"

#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace vexo {

namespace {

std::mutex processEngineMutex;
std::shared_ptr<LokEngine> processEngine;
std::string processFolder;

void endProcessWithOffice(int status, void*)
{
    LokEngine::endProcess(status);
}

// Exit handlers run last registered first. Libraries the office loads as it
// works (a filter, the signature code) register handlers of their own that tear
// down what the office's thread still uses, which then aborts with an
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

// The office runs its loop on the thread that starts it, calling back when the
// loop has nothing left to do ("unipoll"); its other options stay as they are.
void askForOwnLoop()
{
    std::string options = "unipoll";
    if (const char* current = std::getenv("SAL_LOK_OPTIONS"); current && *current)
        options = std::string(current) + ":" + options;
    setenv("SAL_LOK_OPTIONS", options.c_str(), 1);
}

}  // namespace

void LokEngine::startOffice(const std::string& installPath, const std::string& profilePath, std::string importPath)
{
    importPath_ = std::move(importPath);
    starting_ = true;
    askForOwnLoop();
    thread_ = std::thread([this, installPath, profilePath] {
        // However the start fails, it ends: those waiting for it go on.
        try {
            office_ = lok::lok_cpp_init(installPath.c_str(), LokKit::fileUrl(profilePath).c_str());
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
        if (office_) {
            // The office finishes starting in its loop, which calls back once
            // it is ready, and from then on whenever it has nothing to do.
            looping_ = true;
            office_->runLoop(&LokEngine::pollOffice, &LokEngine::wakeOffice, this);
            looping_ = false;
            std::cerr << "orvanta: the office's loop ended" << std::endl;
        }
        startEnded();
        runWithoutOffice();
    });
    // The engine thread lives as long as the process, which ends through
    // endProcess without waiting for it.
    thread_.detach();
}

void LokEngine::startEnded()
{
    keepExitHandlerLast();
    {
        std::lock_guard lock(mutex_);
        if (!starting_)
            return;
        starting_ = false;
    }
    changed_.notify_all();
}

std::optional<platform::Exception> LokEngine::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void LokEngine::post(Task task, Kind kind, Awaited awaited)
{
    if (awaited == Awaited::Yes)
        platform::MainQueue::main().beginExternalWork();
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back({ std::move(task), kind, awaited == Awaited::Yes });
        if (kind == Kind::Write)
            ++writes_;
    }
    changed_.notify_all();
}

void LokEngine::then(Task task, Kind kind)
{
    platform::MainQueue::main().beginExternalWork();
    if (kind == Kind::Write) {
        std::lock_guard lock(mutex_);
        ++writes_;
    }
    continuations_.push_back({ std::move(task), kind, true });
}

bool LokEngine::isWriting() const
{
    std::lock_guard lock(mutex_);
    return writes_ > 0;
}

void LokEngine::awaitWrites()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return writes_ == 0; });
}

std::string LokEngine::importFile(const std::string& extension)
{
    std::error_code ignored;
    std::filesystem::create_directories(importPath_, ignored);
    return platform::Path::appendingPathComponent(importPath_, "import-" + std::to_string(++imports_) + "." + extension);
}

void LokEngine::endProcessWith(std::shared_ptr<LokEngine> engine)
{
    {
        std::lock_guard lock(processEngineMutex);
        processEngine = std::move(engine);
    }
    keepExitHandlerLast();
}

void LokEngine::removeAtEnd(std::string folder)
{
    std::lock_guard lock(processEngineMutex);
    processFolder = std::move(folder);
}

// The office is left running, whatever it is doing: destroying it, or letting
// the libraries it loaded destroy their statics, races with its thread and
// frees their tables twice. A write is the one thing waited for.
void LokEngine::endProcess(int status)
{
    std::shared_ptr<LokEngine> engine;
    {
        std::lock_guard lock(processEngineMutex);
        engine = processEngine;
    }
    if (!engine)
        return;
    engine->awaitWrites();
    std::string folder;
    {
        std::lock_guard lock(processEngineMutex);
        folder = processFolder;
    }
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Runs on the office's own thread: nothing may leave it.
void LokEngine::officeCallback(int type, const char* payload, void* data) noexcept
{
    auto* engine = static_cast<LokEngine*>(data);
    if (type == LOK_CALLBACK_DOCUMENT_PASSWORD) {
        engine->passwordRequested_ = true;
        engine->office_->setDocumentPassword(payload, nullptr);
    }
}

int LokEngine::pollOffice(void* data, int timeoutMicroseconds)
{
    return static_cast<LokEngine*>(data)->poll(timeoutMicroseconds);
}

// Called from any of the office's threads when its loop has work again.
void LokEngine::wakeOffice(void* data)
{
    auto* engine = static_cast<LokEngine*>(data);
    {
        std::lock_guard lock(engine->mutex_);
        engine->woken_ = true;
    }
    engine->changed_.notify_all();
}

// The office's loop calls this when it has nothing left to do: every input
// posted so far is taken and its reports are made. Returns nonzero when tasks
// ran, so that the loop takes what they posted.
int LokEngine::poll(int timeoutMicroseconds)
{
    // The office may turn its loop inside a task (a wait of its own while it
    // writes): nothing else runs in the middle of a task.
    if (inTask_)
        return 0;
    startEnded();
    // What was posted before has been taken and reported: the main queue
    // now holds the reports, and the input is no longer work in flight.
    for (; inputInFlight_ > 0; --inputInFlight_)
        platform::MainQueue::main().endExternalWork();
    keepExitHandlerLast();
    bool postedInput = false;
    if (runTasks(postedInput))
        return 1;
    if (timeoutMicroseconds == 0)
        return 0;
    // Nothing to do: wait for a task, the office's wake-up or its next timer.
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return !tasks_.empty() || woken_; };
        if (timeoutMicroseconds < 0)
            changed_.wait(lock, ready);
        else
            changed_.wait_for(lock, std::chrono::microseconds(timeoutMicroseconds), ready);
        woken_ = false;
        if (tasks_.empty())
            return 0;
    }
    runTasks(postedInput);
    return 1;
}

bool LokEngine::runTasks(bool& postedInput)
{
    bool ran = false;
    while (!postedInput) {
        Entry entry;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                break;
            entry = std::move(tasks_.front());
            tasks_.pop_front();
        }
        run(entry);
        ran = true;
        postedInput = entry.kind == Kind::Input;
    }
    return ran;
}

void LokEngine::run(Entry& entry)
{
    // Each task guards its own work and reports its failure; this keeps the
    // thread, and the program, alive should one not.
    inTask_ = true;
    try {
        entry.task();
    } catch (const std::exception& exception) {
        std::cerr << "orvanta: an engine task failed: " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << "orvanta: an engine task failed" << std::endl;
    }
    inTask_ = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.insert(tasks_.begin(), std::make_move_iterator(continuations_.begin()),
            std::make_move_iterator(continuations_.end()));
        if (entry.kind == Kind::Write)
            --writes_;
    }
    continuations_.clear();
    changed_.notify_all();
    keepExitHandlerLast();
    if (!entry.awaited)
        return;
    if (entry.kind == Kind::Input && looping_)
        ++inputInFlight_;
    else
        platform::MainQueue::main().endExternalWork();
}

void LokEngine::runWithoutOffice()
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !tasks_.empty(); });
            entry = std::move(tasks_.front());
            tasks_.pop_front();
        }
        run(entry);
    }
}

// The office cannot restart within a process: a failure stays.
void LokEngine::fail(const std::string& reason)
{
    std::lock_guard lock(mutex_);
    failure_ = platform::Exception("VEXOLibException", reason);
}

}  // namespace vexo
