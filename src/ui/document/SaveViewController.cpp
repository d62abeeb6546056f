#include "ui/document/SaveViewController.h"

#include "ui/browser/DeviceFilesViewController.h"
#include "ui/document/ActivityViewController.h"
#include "ui/document/SaveHandlers.h"

#include "engine/Pasteboard.h"
#include "engine/Settings.h"
#include "storage/AppFileFactory.h"
#include "storage/AppFileLocal.h"

#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TextField.h"
#include "vexo/VEXODocumentViewController.h"

namespace orvanta {

std::shared_ptr<SaveViewController> SaveViewController::instantiate()
{
    if (!ui::Storyboard::isRegistered(StoryboardName))
        return nullptr;
    auto storyboard = ui::Storyboard::storyboardWithName(StoryboardName);
    if (!storyboard->scene(SceneIdentifier))
        return nullptr;
    return std::dynamic_pointer_cast<SaveViewController>(storyboard->instantiateViewControllerWithIdentifier(SceneIdentifier));
}

std::shared_ptr<ui::AlertController> SaveViewController::alertController(OverwriteCallback callback,
    const std::string& name)
{
    auto message = platform::localized("Overwrite existing file or cancel the operation?");
    if (!name.empty())
        message += "\n\n" + platform::stringWithTexts(platform::localized("File: %@"), { name });
    auto alert = ui::AlertController::make(platform::localized("File already exists"), message,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
    alert->addAction(ui::AlertAction::make(platform::localized("Overwrite"), ui::AlertActionStyle::Destructive,
        [callback = std::move(callback)](ui::AlertAction&) {
            if (callback)
                callback();
        }));
    return alert;
}

std::shared_ptr<ui::AlertController> SaveViewController::folderRefusalAlert(const std::string& name)
{
    auto message = platform::stringWithTexts(
        platform::localized("\u201c%@\u201d is a folder. Choose another name or another place."), { name });
    auto alert = ui::AlertController::make(platform::localized("A folder has that name"), message,
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("Continue"), ui::AlertActionStyle::Cancel));
    return alert;
}

void SaveViewController::setOrvantaHandlers(const std::shared_ptr<vexo::VEXODocumentViewController>& screen,
    const std::shared_ptr<vexo::VEXODocumentSettings>& settings)
{
    if (!screen)
        return;
    auto own = std::dynamic_pointer_cast<Settings>(settings);
    auto when = [&own](bool (Settings::*flag)() const) { return own && ((*own).*flag)(); };

    screen->setSaveAsHandler(when(&Settings::saveAsEnabled) ? SaveHandlers::saveAsHandler() : nullptr);
    screen->setSaveToHandler(nullptr);
    screen->setSavePdfHandler(when(&Settings::savePdfEnabled) ? SaveHandlers::savePdfHandler() : nullptr);
    screen->setOpenInHandler(when(&Settings::openInEnabled) ? SaveHandlers::openInHandler() : nullptr);
    screen->setShareHandler(when(&Settings::shareEnabled) ? SaveHandlers::shareHandler() : nullptr);
    screen->setOpenPdfInHandler(when(&Settings::openPdfInEnabled) ? SaveHandlers::shareHandler() : nullptr);
    screen->setOpenUrlHandler(SaveHandlers::openUrlHandler());

    auto pasteboard = std::make_shared<Pasteboard>();
    if (own) {
        pasteboard->setSystemPasteboardInEnabled(own->systemPasteboardInEnabled());
        pasteboard->setSystemPasteboardOutEnabled(own->systemPasteboardOutEnabled());
    }
    screen->setPasteboard(pasteboard);
    screen->setSettings(settings);
}

namespace {

// Whether a name typed with this extension asks for another format of the
// same kind of document, one the engine writes: a sheet as a workbook, a
// text as a Word document.
bool namesAnotherFormat(const std::string& typed, const std::string& initial)
{
    static const std::vector<std::vector<std::string>> kinds {
        { "csv", "xlsx", "xls", "ods", "fods", "xltx", "xlsm", "ots" },
        { "txt", "docx", "doc", "odt", "fodt", "rtf", "dotx", "docm", "ott" },
        { "pptx", "ppt", "odp", "fodp", "potx", "ppsx", "otp" },
    };
    auto lower = [](std::string extension) {
        for (auto& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return extension;
    };
    auto wanted = lower(platform::Path::pathExtension(typed));
    auto own = lower(platform::Path::pathExtension(initial));
    if (wanted.empty() || wanted == own)
        return false;
    for (auto& kind : kinds) {
        if (std::find(kind.begin(), kind.end(), wanted) != kind.end())
            return std::find(kind.begin(), kind.end(), own) != kind.end();
    }
    return false;
}

}  // namespace

AppFileRef SaveViewController::selectedPath() const
{
    if (!currentDir_)
        return nullptr;
    auto field = textField();
    auto typed = field ? field->text() : std::string();
    // A name typed with the extension of another format of the document's
    // kind is saved in that format; any other extension typed stays part of
    // the name.
    auto name = namesAnotherFormat(typed, initialTextFieldText_)
        ? typed
        : platform::Path::appendingPathExtension(typed, platform::Path::pathExtension(initialTextFieldText_));
    return currentDir_->childWithName(name);
}

void SaveViewController::showActivityIndicator()
{
    if (auto field = textField())
        field->resignFirstResponder();
    // A second overlay replaces the first rather than stacking under it.
    if (activityIndicator_)
        activityIndicator_->view()->removeFromSuperview();
    activityIndicator_ = ActivityViewController::newActivityIndicator();
    auto overlay = activityIndicator_->view();
    auto host = view();
    overlay->setFrame({ 0, 0, host->frame().size.width, host->frame().size.height });
    host->addSubview(overlay);
}

void SaveViewController::hideActivityIndicator()
{
    if (!activityIndicator_)
        return;
    activityIndicator_->view()->removeFromSuperview();
    activityIndicator_.reset();
}

void SaveViewController::saveButtonWasTapped()
{
    if (!currentDir_) {
        auto alert = ui::AlertController::make(platform::localized("No destination chosen"),
            platform::localized("Choose whether to save to the device or to cloud storage"),
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make(platform::localized("Continue"), ui::AlertActionStyle::Default));
        presentViewController(alert, true);
        return;
    }
    auto field = textField();
    if (!field || field->text().empty())
        return;
    field->resignFirstResponder();
    auto destination = selectedPath();
    // The opener may dismiss the dialog from inside; keep it until the call ends.
    auto keepAlive = self();
    if (auto callback = onSave_)
        callback(destination);
}

void SaveViewController::goKeyWasTapped()
{
    saveButtonWasTapped();
}

void SaveViewController::textFieldHasChange()
{
    updateUI();
}

void SaveViewController::cancelButtonWasTapped()
{
    dismissViewController(true);
}

bool SaveViewController::accessibilityPerformEscape()
{
    if (activityIndicator_ || isBeingPresented() || isBeingDismissed() || presentedViewController())
        return false;
    cancelButtonWasTapped();
    return true;
}

void SaveViewController::updateUI()
{
    auto field = textField();
    if (auto button = saveButton())
        button->setEnabled(field && !field->text().empty());
}

void SaveViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    currentDir_ = AppFileLocal::localFactory().root();
}

void SaveViewController::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    if (segue.identifier() != EmbedSegueIdentifier)
        return;
    auto browser = std::dynamic_pointer_cast<DeviceFilesViewController>(segue.destinationViewController());
    if (!browser)
        return;
    browser->setDelegate(selfAs<SaveViewController>());
    browser->setDisableFileActions(true);
}

void SaveViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    auto field = textField();
    if (field) {
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setText(platform::Path::deletingPathExtension(initialTextFieldText_));
    }
    if (buttonText_ && !buttonText_->empty()) {
        if (auto button = saveButton())
            button->setTitle(*buttonText_, ui::ControlState::Normal);
    }
    // During a presentation the view reaches the window only after this call;
    // the keyboard then comes up once the dialog has appeared.
    keyboardPending_ = field && !field->becomeFirstResponder();
}

void SaveViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    if (!keyboardPending_)
        return;
    keyboardPending_ = false;
    if (auto field = textField())
        field->becomeFirstResponder();
}

void SaveViewController::didFindFiles(bool) {}

void SaveViewController::didSelectFile(const AppFileRef& file)
{
    if (!file)
        return;
    if (auto field = textField()) {
        auto name = platform::Path::lastPathComponent(file->displayPath().value_or(""));
        field->setText(platform::Path::deletingPathExtension(name));
    }
    updateUI();
}

void SaveViewController::didChangeFolder(const AppFileRef& folder)
{
    currentDir_ = folder;
}

}  // namespace orvanta
