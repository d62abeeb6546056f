#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>

namespace vexo {
class VEXOLib;
}

namespace orvanta {

// The application delegate: launch, incoming URLs, the background save, and the
// opening of documents straight into the document screen. It also keeps the one
// engine library of the process.
class AppDelegate : public ui::ApplicationDelegate {
public:
    // The engine library, made on the first call. Nothing when making it failed;
    // the failure is shown once, and later calls do not try again.
    static std::shared_ptr<vexo::VEXOLib> sharedLib();
    // Drops the library and lets the next sharedLib() make a new one.
    static void removeSharedLib();
};

}  // namespace orvanta
