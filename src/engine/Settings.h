#pragma once

#include "vexo/VEXODocumentSettings.h"

namespace orvanta {

// The engine's document settings with the application's own feature flags.
// Every Settings in the application comes from DocumentSettingsFactory, so all
// seven flags are on.
class Settings : public vexo::VEXODocumentSettings {
public:
    // The engine's own features first, then the seven flags, all to the same value.
    void enableAll(bool enabled) override;

    bool systemPasteboardInEnabled() const { return systemPasteboardInEnabled_; }
    void setSystemPasteboardInEnabled(bool value) { systemPasteboardInEnabled_ = value; }
    bool systemPasteboardOutEnabled() const { return systemPasteboardOutEnabled_; }
    void setSystemPasteboardOutEnabled(bool value) { systemPasteboardOutEnabled_ = value; }
    bool saveAsEnabled() const { return saveAsEnabled_; }
    void setSaveAsEnabled(bool value) { saveAsEnabled_ = value; }
    bool savePdfEnabled() const { return savePdfEnabled_; }
    void setSavePdfEnabled(bool value) { savePdfEnabled_ = value; }
    bool shareEnabled() const { return shareEnabled_; }
    void setShareEnabled(bool value) { shareEnabled_ = value; }
    bool openInEnabled() const { return openInEnabled_; }
    void setOpenInEnabled(bool value) { openInEnabled_ = value; }
    bool openPdfInEnabled() const { return openPdfInEnabled_; }
    void setOpenPdfInEnabled(bool value) { openPdfInEnabled_ = value; }

private:
    bool systemPasteboardInEnabled_ = false;
    bool systemPasteboardOutEnabled_ = false;
    bool saveAsEnabled_ = false;
    bool savePdfEnabled_ = false;
    bool shareEnabled_ = false;
    bool openInEnabled_ = false;
    bool openPdfInEnabled_ = false;
};

}  // namespace orvanta
