#include "engine/AppDocumentViewController.h"

#include "vexo/VEXODocumentViewController.h"

namespace orvanta {

std::shared_ptr<vexo::VEXODocumentViewController> AppDocumentViewController::viewControllerForSession(
    const std::shared_ptr<vexo::VEXODocSession>& session, std::int64_t openOnPage)
{
    return vexo::VEXODocumentViewController::viewControllerForSession(session, openOnPage);
}

}  // namespace orvanta
