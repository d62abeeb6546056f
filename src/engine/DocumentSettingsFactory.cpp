#include "engine/DocumentSettingsFactory.h"

#include "engine/Settings.h"

namespace orvanta {

std::shared_ptr<Settings> DocumentSettingsFactory::defaultDocumentSettings()
{
    auto settings = std::make_shared<Settings>();
    settings->enableAll(true);
    settings->setTrackChangesFeatureAvailable(false);
    settings->setTrackChangesFeatureEnabled(false);
    return settings;
}

}  // namespace orvanta
