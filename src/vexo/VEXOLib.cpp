#include "vexo/VEXOLib.h"

#include "vexo/Backend.h"
#include "vexo/LokBackend.h"

#include "platform/base/Exception.h"

#include <mutex>
#include <utility>

namespace vexo {

namespace {

std::mutex factoryMutex;

VEXOLib::BackendFactory& currentFactory()
{
    static VEXOLib::BackendFactory factory = VEXOLib::libreOfficeKitFactory();
    return factory;
}

}  // namespace

VEXOLib::VEXOLib(const TULKSettings& settings)
    : settings_(settings)
{
    BackendFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = currentFactory();
    }
    if (factory)
        backend_ = factory(settings_);
    if (!backend_)
        throw platform::Exception("VEXOLibException", "No document engine is available.");
}

void VEXOLib::setBackendFactory(BackendFactory factory)
{
    std::lock_guard lock(factoryMutex);
    currentFactory() = std::move(factory);
}

VEXOLib::BackendFactory VEXOLib::libreOfficeKitFactory()
{
    return [](const TULKSettings& settings) -> std::shared_ptr<Backend> { return LokBackend::shared(settings.temporaryPath()); };
}

}  // namespace vexo
