#pragma once

#include "vexo/TULKSettings.h"

#include <functional>
#include <memory>
#include <string>

namespace vexo {

class Backend;

// The engine library: one per process, made with the settings' temporary folder.
// Every session is made with it.
class VEXOLib {
public:
    using BackendFactory = std::function<std::shared_ptr<Backend>(const TULKSettings& settings)>;

    // Throws platform::Exception (name, reason) when the document engine is
    // known not to start. Never waits for the engine: a library made while the
    // engine is still starting opens its documents once it has started.
    explicit VEXOLib(const TULKSettings& settings);

    // Starts the engine in the background, so that the first library made later
    // finds it started or on its way; only the first call does anything.
    static void startEngine(const TULKSettings& settings);
    // Runs `started` on the main queue once the engine begun by startEngine has
    // finished starting, well or not; at once (on a later turn) when no start
    // is under way.
    static void whenEngineStarted(std::function<void()> started);
    // Whether the engine is writing a save or an export: the process must not
    // end under it, however long it takes.
    static bool isWriting();
    // Ends the process with status, for a process whose engine may still be
    // running (see LokBackend::endProcess); returns when it need not.
    static void endProcess(int status);

    // Which backend libraries are made with, for the whole process. By default
    // LibreOfficeKit; unit tests install a scripted backend. Forgets an engine
    // started with the previous factory.
    static void setBackendFactory(BackendFactory factory);
    static BackendFactory libreOfficeKitFactory();

    const TULKSettings& settings() const { return settings_; }
    const std::string& temporaryPath() const { return settings_.temporaryPath(); }
    const std::shared_ptr<Backend>& backend() const { return backend_; }

private:
    TULKSettings settings_;
    std::shared_ptr<Backend> backend_;
};

}  // namespace vexo
