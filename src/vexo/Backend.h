#pragma once

#include "vexo/BackendDocument.h"

#include <memory>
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
};

}  // namespace vexo
