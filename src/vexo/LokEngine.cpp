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

std::shared_ptr<LokEngine> processEngine;
std::string processFolder;

// Runs at exit before the office's libraries destroy their statics. Those
// destructors race with the office's own thread (or, once the office is
// destroyed, free their tables twice), so the process ends here, with its status,
// once the engine thread has finished and the standard streams are flushed.
void endProcessWithOffice(int status, void*)
{
    if (processEngine)
        processEngine->stop();
    if (!processFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(processFolder, ignored);
    }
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

LokEngine::~LokEngine()
{
    stop();
}

void LokEngine::startOffice(const std::string& installPath, const std::string& profilePath, std::string importPath)
{
    importPath_ = std::move(importPath);
    starting_ = true;
    thread_ = std::thread([this] { loop(); });
    post([this, installPath, profilePath] {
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

void LokEngine::awaitStart()
{
    std::unique_lock lock(mutex_);
    startEnded_.wait(lock, [this] { return !starting_; });
}

std::optional<platform::Exception> LokEngine::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void LokEngine::post(Task task, Awaited awaited)
{
    if (awaited == Awaited::Yes)
        platform::MainQueue::main().beginExternalWork();
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back({ std::move(task), awaited });
    }
    wake_.notify_one();
}

bool LokEngine::hasWaitingTasks() const
{
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

std::string LokEngine::importFile(const std::string& extension)
{
    std::error_code ignored;
    std::filesystem::create_directories(importPath_, ignored);
    return platform::Path::appendingPathComponent(importPath_, "import-" + std::to_string(++imports_) + "." + extension);
}

void LokEngine::stop()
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

void LokEngine::endProcessWith(std::shared_ptr<LokEngine> engine)
{
    processEngine = std::move(engine);
    keepExitHandlerLast();
}

void LokEngine::removeAtEnd(std::string folder)
{
    processFolder = std::move(folder);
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

void LokEngine::loop()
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

// The office cannot restart within a process: a failure stays.
void LokEngine::fail(const std::string& reason)
{
    std::lock_guard lock(mutex_);
    failure_ = platform::Exception("VEXOLibException", reason);
}

}  // namespace vexo
