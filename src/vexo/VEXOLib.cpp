#include "vexo/VEXOLib.h"

#include "vexo/Backend.h"
#include "vexo/LokBackend.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

namespace {

// The engine begun ahead of the first library, and who waits for it.
struct EngineStart {
    int generation = 0;
    bool begun = false;
    bool finished = false;
    std::shared_ptr<Backend> backend;
    std::vector<std::function<void()>> waiting;
};

std::mutex stateMutex;

VEXOLib::BackendFactory& currentFactory()
{
    static VEXOLib::BackendFactory factory = VEXOLib::libreOfficeKitFactory();
    return factory;
}

EngineStart& engineStart()
{
    static EngineStart start;
    return start;
}

// A start made with a factory that has since been replaced ends nothing.
std::function<void()> finishEngineStart(int generation)
{
    return [generation] {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(stateMutex);
            if (engineStart().generation != generation)
                return;
            engineStart().finished = true;
            waiting.swap(engineStart().waiting);
        }
        for (auto& started : waiting)
            started();
    };
}

}  // namespace

VEXOLib::VEXOLib(const TULKSettings& settings)
    : settings_(settings)
{
    BackendFactory factory;
    {
        std::lock_guard lock(stateMutex);
        factory = currentFactory();
        backend_ = engineStart().backend;
    }
    if (!backend_ && factory)
        backend_ = factory(settings_);
    if (!backend_)
        throw platform::Exception("VEXOLibException", "No document engine is available.");
    if (auto failure = backend_->startFailure())
        throw *failure;
}

void VEXOLib::startEngine(const TULKSettings& settings)
{
    BackendFactory factory;
    int generation = 0;
    {
        std::lock_guard lock(stateMutex);
        if (engineStart().begun)
            return;
        engineStart().begun = true;
        generation = engineStart().generation;
        factory = currentFactory();
    }
    std::shared_ptr<Backend> backend;
    try {
        if (factory)
            backend = factory(settings);
    } catch (const std::exception&) {
        // Making the first library raises the same failure again, where it
        // becomes an alert.
    }
    if (!backend) {
        platform::MainQueue::main().async(finishEngineStart(generation));
        return;
    }
    {
        std::lock_guard lock(stateMutex);
        if (engineStart().generation == generation)
            engineStart().backend = backend;
    }
    backend->whenStarted(finishEngineStart(generation));
}

void VEXOLib::whenEngineStarted(std::function<void()> started)
{
    {
        std::lock_guard lock(stateMutex);
        auto& start = engineStart();
        if (start.begun && !start.finished) {
            // Someone now waits for the engine: its start counts as work in
            // flight until they hear of it.
            platform::MainQueue::main().beginExternalWork();
            start.waiting.push_back([started = std::move(started)] {
                platform::MainQueue::main().endExternalWork();
                started();
            });
            return;
        }
    }
    platform::MainQueue::main().async(std::move(started));
}

bool VEXOLib::isWriting()
{
    std::shared_ptr<Backend> backend;
    {
        std::lock_guard lock(stateMutex);
        backend = engineStart().backend;
    }
    return backend && backend->isWriting();
}

void VEXOLib::endProcess(int status)
{
    LokBackend::endProcess(status);
}

void VEXOLib::setBackendFactory(BackendFactory factory)
{
    std::lock_guard lock(stateMutex);
    currentFactory() = std::move(factory);
    int generation = engineStart().generation + 1;
    engineStart() = EngineStart {};
    engineStart().generation = generation;
}

VEXOLib::BackendFactory VEXOLib::libreOfficeKitFactory()
{
    return [](const TULKSettings& settings) -> std::shared_ptr<Backend> { return LokBackend::shared(settings.temporaryPath()); };
}

}  // namespace vexo
