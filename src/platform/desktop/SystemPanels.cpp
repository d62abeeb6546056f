#include "platform/desktop/SystemPanels.h"

namespace desktop {

SystemPanels& SystemPanels::shared()
{
    static SystemPanels panels;
    return panels;
}

void SystemPanels::sync() {}

bool SystemPanels::cancelFront()
{
    return false;
}

}  // namespace desktop
