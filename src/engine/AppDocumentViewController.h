#pragma once

#include <cstdint>
#include <memory>

namespace vexo {
class VEXODocSession;
class VEXODocumentViewController;
}

namespace orvanta {

// The only maker of document screens in the application.
class AppDocumentViewController {
public:
    // Nothing when the engine can make no screen for the session.
    static std::shared_ptr<vexo::VEXODocumentViewController> viewControllerForSession(
        const std::shared_ptr<vexo::VEXODocSession>& session, std::int64_t openOnPage);
};

}  // namespace orvanta
