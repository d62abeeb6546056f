#pragma once

#include "ui/browser/FileSelectDelegate.h"

#include "storage/AppFile.h"

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class AlertController;
class Button;
class TextField;
}  // namespace ui

namespace vexo {
class VEXODocumentSettings;
class VEXODocumentViewController;
}  // namespace vexo

namespace orvanta {

class ActivityViewController;

// Asks for a file name and a destination folder in any storage place, through
// the embedded file browser, and hands the destination to its opener. It writes
// nothing: what becomes of the destination is the opener's business.
//
// An opener makes a fresh dialog with instantiate(), sets initialTextFieldText,
// optionally buttonText, and onSave, and presents it. onSave runs inside the
// confirming tap, every time the user confirms a name in a folder; the dialog
// stays up until the opener dismisses it (or the user cancels), so the opener
// may present its own alerts over it and cover it with showActivityIndicator /
// hideActivityIndicator meanwhile.
class SaveViewController final : public ui::ViewController, public FileSelectDelegate {
public:
    static constexpr const char* StoryboardName = "home";
    static constexpr const char* SceneIdentifier = "save";
    static constexpr const char* EmbedSegueIdentifier = "embed";

    using SaveCallback = std::function<void(const AppFileRef& destination)>;
    using OverwriteCallback = std::function<void()>;

    // A new dialog from the scene "save" of the storyboard "home"; nothing while
    // that storyboard lacks the scene.
    static std::shared_ptr<SaveViewController> instantiate();

    // The question to ask over the dialog when the destination exists already;
    // its "Overwrite" button runs callback once. A line under the message names
    // the file when name is given.
    static std::shared_ptr<ui::AlertController> alertController(OverwriteCallback callback,
        const std::string& name = {});
    // The refusal of a destination that is a folder: nothing ever replaces a
    // folder, and the dialog stays open for another name.
    static std::shared_ptr<ui::AlertController> folderRefusalAlert(const std::string& name);

    // Installs the application's save, send and link handlers, a clipboard bridge
    // and the settings on a document screen, before it is shown. Only the
    // application's own Settings switch the optional handlers on.
    static void setOrvantaHandlers(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
        const std::shared_ptr<vexo::VEXODocumentSettings>& settings);

    std::string className() const override { return "SaveViewController"; }

    // The destination a confirmation would hand out now: the field's name with
    // the extension of initialTextFieldText, inside currentDir. Null without a
    // folder.
    AppFileRef selectedPath() const;

    std::shared_ptr<ui::TextField> textField() const { return textField_.lock(); }
    void setTextField(const std::shared_ptr<ui::TextField>& field) { textField_ = field; }
    std::shared_ptr<ui::Button> saveButton() const { return saveButton_.lock(); }
    void setSaveButton(const std::shared_ptr<ui::Button>& button) { saveButton_ = button; }
    const std::shared_ptr<ActivityViewController>& activityIndicator() const { return activityIndicator_; }
    const AppFileRef& currentDir() const { return currentDir_; }
    void setCurrentDir(AppFileRef folder) { currentDir_ = std::move(folder); }
    const std::string& initialTextFieldText() const { return initialTextFieldText_; }
    void setInitialTextFieldText(std::string text) { initialTextFieldText_ = std::move(text); }
    const std::optional<std::string>& buttonText() const { return buttonText_; }
    void setButtonText(std::optional<std::string> text) { buttonText_ = std::move(text); }
    const SaveCallback& onSave() const { return onSave_; }
    void setOnSave(SaveCallback callback) { onSave_ = std::move(callback); }

    // Covers the whole dialog with a new spinner overlay, and removes it.
    void showActivityIndicator();
    void hideActivityIndicator();

    // The layout's actions.
    void saveButtonWasTapped();
    void goKeyWasTapped();
    void textFieldHasChange();
    void cancelButtonWasTapped();
    void updateUI();
    // Escape is Cancel, except while the overlay covers the dialog.
    bool accessibilityPerformEscape() override;

    void viewDidLoad() override;
    void prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender& sender) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void didFindFiles(bool found) override;
    void didSelectFile(const AppFileRef& file) override;
    void didChangeFolder(const AppFileRef& folder) override;

private:
    std::weak_ptr<ui::TextField> textField_;
    std::weak_ptr<ui::Button> saveButton_;
    std::shared_ptr<ActivityViewController> activityIndicator_;
    AppFileRef currentDir_;
    std::string initialTextFieldText_;
    std::optional<std::string> buttonText_;
    SaveCallback onSave_;
    // The field could not take the keyboard before the dialog was on screen.
    bool keyboardPending_ = false;
};

}  // namespace orvanta
