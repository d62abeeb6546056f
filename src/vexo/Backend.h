#pragma once

#include "vexo/BackendDocument.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexo {

// What renders, edits and saves documents under the engine classes: LokBackend
// in the program, ScriptedBackend in unit tests. The engine classes never know
// which one runs.
class Backend {
public:
    virtual ~Backend() = default;

    // Starts loading the file; progress and errors reach the listener later, on
    // the main queue. Never fails synchronously: a missing or damaged file ends
    // in an error report.
    virtual std::shared_ptr<BackendDocument> open(const std::string& path, BackendDocument::Listener listener) = 0;

    // A backend may go on starting in the background after it is made; documents
    // opened meanwhile wait for it. `started` runs on the main queue once starting
    // has ended, well or not.
    virtual void whenStarted(std::function<void()> started)
    {
        platform::MainQueue::main().async(std::move(started));
    }
    // Whether a save or export is being written: a process about to end
    // waits until none is.
    virtual bool isWriting() const { return false; }
    // Why starting failed, once it has ended in failure.
    virtual std::optional<platform::Exception> startFailure() const { return std::nullopt; }
};

}  // namespace vexo
