#include "engine/Settings.h"

namespace orvanta {

void Settings::enableAll(bool enabled)
{
    vexo::VEXODocumentSettings::enableAll(enabled);
    systemPasteboardInEnabled_ = enabled;
    systemPasteboardOutEnabled_ = enabled;
    saveAsEnabled_ = enabled;
    savePdfEnabled_ = enabled;
    shareEnabled_ = enabled;
    openInEnabled_ = enabled;
    openPdfInEnabled_ = enabled;
}

}  // namespace orvanta
