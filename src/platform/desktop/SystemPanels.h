#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ActivityViewController;
class DocumentInteractionController;
class TextField;
class View;
}  // namespace ui

namespace desktop {

// The desktop's own panels for the toolkit's system services (the open-in and
// options menus, the share sheet's activities, the print panel), kept on
// screen as ordinary views of the key window while the toolkit shows them, so
// that they are drawn, hit and found by automation like everything else.
class SystemPanels {
public:
    static SystemPanels& shared();

    // Brings the panels in line with what the toolkit shows now.
    void sync();
    // Escape: closes the front-most panel as a cancel; false when none is shown.
    bool cancelFront();

private:
    void syncMenu();
    void syncShareSheet();
    void syncPrintPanel();
    void showMenu(const std::shared_ptr<ui::DocumentInteractionController>& menu);
    void fillShareSheet(ui::ActivityViewController& sheet);
    // Copy to Folder: the sheet closes once the copy is made; a name already
    // taken asks before replacing, and a failure says why over the sheet,
    // which stays for another try.
    void copyToFolder(ui::ActivityViewController& sheet, const std::string& path, bool replace);
    void showPrintPanel();
    void print();

    std::shared_ptr<ui::View> menuPanel_;
    std::weak_ptr<ui::DocumentInteractionController> menuOwner_;
    std::shared_ptr<ui::View> printPanel_;
    std::string printer_;
    std::shared_ptr<ui::TextField> pdfPath_;
    std::shared_ptr<ui::TextField> firstPage_;
    std::shared_ptr<ui::TextField> lastPage_;
    std::shared_ptr<ui::TextField> shareFolder_;
};

}  // namespace desktop
