/*
 * Turns all four feature flags on or off together, track changes included.
 */
#include "vexo/VEXODocumentSettings.h"

namespace vexo {

void VEXODocumentSettings::enableAll(bool enabled)
{
    trackChangesFeatureAvailable_ = enabled;
    trackChangesFeatureEnabled_ = enabled;
    printingEnabled_ = enabled;
    editingEnabled_ = enabled;
}

}  // namespace vexo
