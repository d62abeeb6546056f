/*
 * Tests the save dialog by presenting it from a bare root controller under a UI test driver, with
 * the dialog's storyboard scenes registered fresh for each test and a scripted cloud place
 * installed as the first cloud factory. Each test presents through present(), which records every
 * confirmed destination in saved. Tests then drive the embedded device-files browser through
 * openPlace and the name field through type, and read the outcome from currentDir, selectedPath
 * and the recorded destinations. The constructor sets this global state up and the destructor
 * takes the storyboard and factories down again, so no test sees another's registration.
 */
#include "ui/document/SaveViewController.h"

#include "ui/browser/BrowserFixture.h"
#include "ui/browser/DeviceFilesTableViewController.h"
#include "ui/browser/DeviceFilesViewController.h"
#include "ui/document/ActivityViewController.h"
#include "ui/document/SaveScenes.h"

#include "storage/AppFileLocal.h"
#include "storage/FileSystemProvider.h"
#include "support/UiTestSupport.h"

#include "platform/base/Localization.h"
#include "platform/base/Path.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class SaveViewControllerTest : public testing::Test {
protected:
    SaveViewControllerTest()
    {
        // The first place in the browser's list is the device Documents folder, so it must exist
        // before a test opens row 0.
        std::filesystem::create_directories(AppFileLocal::documentsPath());
        // The scripted place becomes the only cloud factory, which puts it at row 1 of the
        // browser's list, after the device folder at row 0.
        FileSystemProvider::setCloudFactories(&drive, nullptr, nullptr);
        // Unregistering first means the definition registered below is the one in use, whatever an
        // earlier test left under this name.
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
        ui::StoryboardDefinition home;
        SaveScenes::addTo(home);
        ui::Storyboard::registerStoryboard(SaveViewController::StoryboardName, std::move(home));
        // The root is shown and settled before any test presents the dialog on it.
        ui.show(root);
        ui.runUntilIdle();
    }

    ~SaveViewControllerTest() override
    {
        ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
        FileSystemProvider::setCloudFactories(nullptr, nullptr, nullptr);
    }

    // Presents a fresh dialog as an opener does and lets it appear; every
    // confirmed destination is recorded.
    std::shared_ptr<SaveViewController> present(const std::string& initial, std::optional<std::string> buttonText = {})
    {
        auto dialog = SaveViewController::instantiate();
        dialog->setInitialTextFieldText(initial);
        dialog->setButtonText(std::move(buttonText));
        dialog->setOnSave([this](const AppFileRef& destination) { saved.push_back(destination); });
        root->presentViewController(dialog, true);
        ui.advance(1);
        return dialog;
    }

    static DeviceFilesTableViewController& table(SaveViewController& dialog)
    {
        // Relies on the browser being the dialog's first child controller.
        auto browser = std::dynamic_pointer_cast<DeviceFilesViewController>(dialog.childViewControllers().at(0));
        return *browser->tableViewController();
    }

    // Opens the storage place in that row of the browser's list.
    void openPlace(SaveViewController& dialog, int row)
    {
        auto& list = table(dialog);
        // Calls the table's row selection directly, as a tap would, then runs until idle so the
        // browser's navigation and its report to the dialog both settle.
        list.didSelectRowAtIndexPath(*list.tableView(), ui::IndexPath::forRow(row, 0));
        ui.runUntilIdle();
    }

    void type(SaveViewController& dialog, const std::string& text)
    {
        auto field = dialog.textField();
        // Clears and types through deleteBackward and insertText, the paths a keyboard uses, so
        // the dialog sees the edits as user input; an empty text only clears.
        while (!field->text().empty())
            field->deleteBackward();
        field->insertText(text);
    }

    static std::string nameOf(const AppFileRef& file)
    {
        // A null file reads "(none)", and a file without a display path takes the last component
        // of an empty path.
        return file ? platform::Path::lastPathComponent(file->displayPath().value_or("")) : "(none)";
    }

    // The name given here is the first component of display paths inside this place, as in "Google
    // Drive/Report.docx".
    ScriptedPlace drive { "Google Drive" };
    UiTestSupport ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    // Filled by the onSave callback that present() installs, one entry per confirmation.
    std::vector<AppFileRef> saved;
};

}  // namespace

TEST_F(SaveViewControllerTest, FieldShowsTheNameWithoutExtensionAndTheKeyboard)
{
    auto dialog = present("Report.docx");
    auto field = dialog->textField();
    // The initial name loses its extension: "Report.docx" shows as "Report".
    EXPECT_EQ(field->text(), "Report");
    EXPECT_EQ(field->returnKeyType(), ui::ReturnKeyType::Done);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(dialog->saveButton()->currentTitle(), platform::localized("Save"));
    EXPECT_EQ(ui.findView("textField"), field);
    EXPECT_EQ(ui.findView("saveButton"), dialog->saveButton());

    auto browser = std::dynamic_pointer_cast<DeviceFilesViewController>(dialog->childViewControllers().at(0));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->delegate(), dialog);
    // File actions in the embedded browser are switched off while it serves as a save destination
    // picker.
    EXPECT_TRUE(table(*dialog).disableFileActions());
}

TEST_F(SaveViewControllerTest, ButtonTextReplacesTheTitleOnlyWhenNotEmpty)
{
    EXPECT_EQ(present("a.docx", "Copy")->saveButton()->currentTitle(), "Copy");
    // Dismissed without animation so the second dialog is presented on a free root.
    root->dismissViewController(false);
    ui.runUntilIdle();
    // An empty button text counts as none and keeps the localized Save title.
    EXPECT_EQ(present("a.docx", "")->saveButton()->currentTitle(), platform::localized("Save"));
}

// The destination takes the initial extension, unless the name typed ends in
// another format of the document's kind, which the document is saved as.
TEST_F(SaveViewControllerTest, DestinationTakesTheInitialExtensionOrAnotherFormatOfItsKind)
{
    auto dialog = present("Report.docx");
    openPlace(*dialog, 0);
    ASSERT_TRUE(dialog->currentDir());

    struct Case {
        std::string typed;
        std::string destination;
    };
    // Traced: "Minutes" gains ".docx"; "a.txt" and "b.ODT" keep their endings, the second in
    // capitals, as formats of the same kind; "Sheet.xlsx" and "v1.2" end in something else, so
    // ".docx" is appended after it.
    for (const auto& c : std::vector<Case> { { "Minutes", "Minutes.docx" }, { "a.txt", "a.txt" }, { "b.ODT", "b.ODT" },
             { "Sheet.xlsx", "Sheet.xlsx.docx" }, { "v1.2", "v1.2.docx" }, { "Report", "Report.docx" } }) {
        type(*dialog, c.typed);
        EXPECT_TRUE(dialog->selectedPath()->isEqual(*AppFileLocal::documentFilePath(c.destination))) << c.typed;
    }

    // Picking an existing file copies its stem into the field, but its extension is not of the
    // document's kind, so the destination still ends in ".docx".
    dialog->didSelectFile(AppFileLocal::documentFilePath("Budget.xlsx"));
    EXPECT_EQ(dialog->textField()->text(), "Budget");
    EXPECT_EQ(nameOf(dialog->selectedPath()), "Budget.docx");
}

TEST_F(SaveViewControllerTest, DestinationFolderFollowsTheBrowser)
{
    auto dialog = SaveViewController::instantiate();
    dialog->loadViewIfNeeded();
    // Before any presentation the folder defaults to Documents once the view has loaded.
    EXPECT_TRUE(dialog->currentDir()->isEqual(*AppFileLocal::documentFilePath(""))) << "Documents until the browser reports";

    dialog = present("Report.docx");
    EXPECT_EQ(dialog->currentDir(), nullptr) << "the browser starts at its list of storage places";
    EXPECT_EQ(dialog->selectedPath(), nullptr);

    openPlace(*dialog, 0);
    EXPECT_TRUE(dialog->currentDir()->isEqual(*AppFileLocal::documentFilePath("")));
    // Going back up to the list of places clears the folder again.
    table(*dialog).leaveSubfolder();
    ui.runUntilIdle();
    EXPECT_EQ(dialog->currentDir(), nullptr);

    openPlace(*dialog, 1);
    EXPECT_TRUE(dialog->currentDir()->isEqual(*drive.top));
    // With a folder chosen, the destination joins that folder and the current name with the
    // initial extension.
    EXPECT_EQ(dialog->selectedPath()->displayPath(), "Google Drive/Report.docx");
}

TEST_F(SaveViewControllerTest, ConfirmWithoutFolderAsksForOneEvenWithAnEmptyName)
{
    auto dialog = present("Report.docx");
    // The name is emptied on purpose: the missing folder is reported before the empty name is
    // considered.
    type(*dialog, "");
    dialog->textField()->returnKey();
    ui.advance(1);
    auto alert = ui.presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), platform::localized("No destination chosen"));
    EXPECT_EQ(alert->message(), platform::localized("Choose whether to save to the device or to cloud storage"));
    // The alert offers a single action, and choosing it only closes the alert.
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_TRUE(ui.chooseAlertAction(platform::localized("Continue")));
    EXPECT_EQ(root->presentedViewController(), dialog) << "the dialog stays";
    EXPECT_TRUE(saved.empty());
}

TEST_F(SaveViewControllerTest, EmptyNameDisablesSaveAndTheReturnKeyDoesNothing)
{
    auto dialog = present("Report.docx");
    openPlace(*dialog, 0);
    auto field = dialog->textField();
    type(*dialog, "");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // With a folder open but no name, the return key neither saves nor alerts.
    field->returnKey();
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(ui.presentedAlert());

    field->insertText("X");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // The field is made first responder again so the check below shows that confirming resigns it.
    field->becomeFirstResponder();
    field->returnKey();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(nameOf(saved[0]), "X.docx");
    EXPECT_FALSE(field->isFirstResponder()) << "the keyboard goes before the opener runs";
}

TEST_F(SaveViewControllerTest, ConfirmHandsOutTheDestinationAndLeavesClosingToTheOpener)
{
    auto dialog = present("Report.docx");
    openPlace(*dialog, 0);
    ASSERT_TRUE(ui.tap(dialog->saveButton()));
    ui.runUntilIdle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0]->isEqual(*AppFileLocal::documentFilePath("Report.docx")));
    // Confirming leaves the dialog presented; closing it is the opener's job.
    EXPECT_EQ(root->presentedViewController(), dialog);

    type(*dialog, "Other");
    // A second tap confirms again without any waiting, so each confirmation reaches the callback
    // at once.
    ASSERT_TRUE(ui.tap(dialog->saveButton()));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(nameOf(saved[1]), "Other.docx");
}

TEST_F(SaveViewControllerTest, ShowingAgainResetsTheFieldAndBringsTheKeyboardBack)
{
    auto dialog = present("Report.docx");
    type(*dialog, "Typed");
    auto cover = std::make_shared<ui::ViewController>();
    dialog->presentViewController(cover, true);
    ui.advance(1);
    // Covering the dialog takes the keyboard away.
    EXPECT_FALSE(dialog->textField()->isFirstResponder());
    cover->dismissViewController(true);
    ui.advance(1);
    // Reappearing discards the typed "Typed" and restores the stem of the initial name.
    EXPECT_EQ(dialog->textField()->text(), "Report");
    EXPECT_TRUE(dialog->textField()->isFirstResponder());
}

TEST_F(SaveViewControllerTest, OverlayCoversTheDialogUntilHidden)
{
    auto dialog = present("Report.docx");
    openPlace(*dialog, 0);
    dialog->showActivityIndicator();
    auto overlay = dialog->activityIndicator();
    ASSERT_TRUE(overlay);
    // The overlay is the topmost subview and spans the dialog's whole size, so it lies over every
    // control.
    EXPECT_EQ(dialog->view()->subviews().back(), overlay->view());
    EXPECT_EQ(overlay->view()->frame().size.width, dialog->view()->frame().size.width);
    EXPECT_EQ(overlay->view()->frame().size.height, dialog->view()->frame().size.height);
    EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
    EXPECT_FALSE(dialog->textField()->isFirstResponder());

    // Save, Cancel and Escape all do nothing while the overlay is up.
    ui.tap(dialog->saveButton());
    ui.tap(ui.findView("cancelButton"));
    EXPECT_FALSE(dialog->accessibilityPerformEscape()) << "Escape cannot cancel under the overlay either";
    ui.advance(1);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(root->presentedViewController(), dialog);

    dialog->hideActivityIndicator();
    EXPECT_EQ(dialog->activityIndicator(), nullptr);
    EXPECT_EQ(overlay->view()->superview(), nullptr);
    // Hiding with no overlay up is tolerated.
    dialog->hideActivityIndicator();
}

TEST_F(SaveViewControllerTest, CancelAndEscapeDismissWithoutCallingTheOpener)
{
    // Each pass presents a fresh dialog; the previous one was dismissed, so the root is free.
    for (bool escape : { false, true }) {
        auto dialog = present("Report.docx");
        openPlace(*dialog, 0);
        if (escape)
            ASSERT_TRUE(dialog->accessibilityPerformEscape());
        else
            ASSERT_TRUE(ui.tap(ui.findView("cancelButton")));
        ui.advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_TRUE(saved.empty());
    }
}

// The name field shows as a place to type, under a label that says what it is for.
TEST_F(SaveViewControllerTest, NameFieldHasABorderAndALabel)
{
    auto dialog = present("Report.docx");
    auto field = dialog->textField();
    // The border marks the field as a place to type.
    EXPECT_GE(field->layer().borderWidth(), 1);
    auto label = std::dynamic_pointer_cast<ui::Label>(ui.findView("textFieldLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "File name");
    EXPECT_FALSE(label->isHidden());
    // The label sits above the field and shares its left edge.
    EXPECT_LE(label->frame().maxY(), field->frame().minY()) << "the label stands above the field";
    EXPECT_EQ(label->frame().minX(), field->frame().minX());
}

TEST_F(SaveViewControllerTest, OverwriteQuestionRunsItsCallbackOnlyOnOverwrite)
{
    auto dialog = present("Report.docx");
    int runs = 0;
    auto question = SaveViewController::alertController([&runs] { ++runs; });
    EXPECT_EQ(question->title(), platform::localized("File already exists"));
    EXPECT_EQ(question->message(), platform::localized("Overwrite existing file or cancel the operation?"));
    // The cancel action comes first and the destructive overwrite second.
    ASSERT_EQ(question->actions().size(), 2u);
    EXPECT_EQ(question->actions()[0]->style(), ui::AlertActionStyle::Cancel);
    EXPECT_EQ(question->actions()[1]->style(), ui::AlertActionStyle::Destructive);

    dialog->presentViewController(question, true);
    ui.advance(1);
    EXPECT_TRUE(ui.chooseAlertAction(platform::localized("Cancel")));
    EXPECT_EQ(runs, 0);

    dialog->presentViewController(SaveViewController::alertController([&runs] { ++runs; }), true);
    ui.advance(1);
    EXPECT_TRUE(ui.chooseAlertAction(platform::localized("Overwrite")));
    EXPECT_EQ(runs, 1);
    // The question closes by itself while the dialog underneath stays presented.
    EXPECT_EQ(root->presentedViewController(), dialog);
}

// The question names the file it is about on a line under its own words;
// without a name it keeps its words alone.
TEST_F(SaveViewControllerTest, OverwriteQuestionNamesItsFileUnderItsMessage)
{
    const std::string asked = "Overwrite existing file or cancel the operation?";
    // An empty name keeps the message alone; a name is added after a blank line as "File: name".
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        { "", asked },
        { "Report.docx", asked + "\n\nFile: Report.docx" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto question = SaveViewController::alertController({}, c.name);
        // The title and message are compared with plain strings here, not through the localized
        // lookups used above.
        EXPECT_EQ(question->title(), "File already exists");
        EXPECT_EQ(question->message(), c.message);
    }
}

TEST_F(SaveViewControllerTest, NoDialogWhileTheStoryboardLacksItsScene)
{
    ui::Storyboard::unregisterStoryboard(SaveViewController::StoryboardName);
    // Instantiation returns null both when no storyboard is registered and when the registered one
    // has no scenes.
    EXPECT_EQ(SaveViewController::instantiate(), nullptr);
    ui::Storyboard::registerStoryboard(SaveViewController::StoryboardName, {});
    EXPECT_EQ(SaveViewController::instantiate(), nullptr);
}
