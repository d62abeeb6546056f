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

    // Throws platform::Exception (name, reason) when the document engine cannot
    // be started.
    explicit VEXOLib(const TULKSettings& settings);

    // Which backend libraries are made with, for the whole process. By default
    // LibreOfficeKit; unit tests install a scripted backend.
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
