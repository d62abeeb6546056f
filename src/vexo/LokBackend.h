#pragma once

#include "vexo/Backend.h"

#include <memory>
#include <string>

namespace vexo {

class LokEngine;

// The real backend: LibreOfficeKit. One office per process, started in the
// background by the first call of shared() with its private profile inside that
// temporary folder. All office calls run on one engine thread, the office's start
// first; results reach the main queue.
class LokBackend : public Backend {
public:
    // Returns without waiting for the office. Throws platform::Exception when
    // the office is not installed or has already failed to start; after a
    // failure every later call throws the same again (the office cannot restart
    // within a process).
    static std::shared_ptr<LokBackend> shared(const std::string& temporaryPath);

    explicit LokBackend(std::shared_ptr<LokEngine> engine);

    std::shared_ptr<BackendDocument> open(const std::string& path, BackendDocument::Listener listener) override;
    void whenStarted(std::function<void()> started) override;
    std::optional<platform::Exception> startFailure() const override;
    bool isWriting() const override;

    // Ends the process with status, once nothing is being written, when the
    // office was started; returns otherwise. The office's thread is left as
    // it is: the libraries it loaded would tear down what it still uses.
    static void endProcess(int status);

    // Where the office is installed: ORVANTA_LOK_PATH, else Debian's location.
    static std::string installPath();

private:
    std::shared_ptr<LokEngine> engine_;
};

}  // namespace vexo
