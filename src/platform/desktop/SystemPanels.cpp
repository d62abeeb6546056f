#include "platform/desktop/SystemPanels.h"

#include "platform/base/Directories.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/LocalizedFormat.h"
#include "platform/base/Url.h"
#include "platform/desktop/CopyToFolder.h"
#include "platform/desktop/PrintJob.h"
#include "platform/desktop/Process.h"
#include "platform/desktop/XdgDocumentHandoff.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/PrintPageRenderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <filesystem>

namespace desktop {

namespace {

constexpr double kRow = 40;
constexpr double kPanelWidth = 300;
// 7.4:1 on the panel's near-white.
const ui::Color kFieldLabel = ui::Color::white(0.33);
constexpr double kFieldLabelHeight = 20;
const char* const kDefaultApplication = "Open with default application";

std::shared_ptr<ui::View> makePanel(const std::string& identifier)
{
    auto panel = std::make_shared<ui::View>();
    panel->setBackgroundColor(ui::Color::white(0.98));
    panel->layer().setCornerRadius(12);
    panel->layer().setBorderWidth(1);
    panel->layer().setBorderColor(ui::Color::white(0.8));
    panel->setClipsToBounds(true);
    panel->setAccessibilityIdentifier(identifier);
    return panel;
}

double addTitle(ui::View& panel, const std::string& text, double y, double width)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(15, ui::FontWeight::Semibold));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFrame(ui::Rect(12, y, width - 24, 32));
    panel.addSubview(label);
    return y + 36;
}

std::shared_ptr<ui::Button> addButton(ui::View& panel, const std::string& title, double y, double width,
    std::function<void()> action, ui::Color color = ui::Color::systemBlueColor())
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(color);
    button->setAccessibilityLabel(title);
    button->setFrame(ui::Rect(8, y, width - 16, kRow - 4));
    if (action)
        button->addTarget([action = std::move(action)](ui::Control&) { action(); }, ui::ControlEvents::TouchUpInside);
    panel.addSubview(button);
    return button;
}

std::shared_ptr<ui::TextField> addField(ui::View& panel, const std::string& placeholder, const std::string& text,
    double y, double x, double width, const std::string& identifier)
{
    auto field = std::make_shared<ui::TextField>();
    field->setPlaceholder(placeholder);
    field->setText(text);
    field->setFont(ui::Font::systemFont(14));
    field->setBackgroundColor(ui::Color::whiteColor());
    field->layer().setBorderWidth(1);
    field->layer().setBorderColor(ui::Color::white(0.75));
    field->layer().setCornerRadius(5);
    field->setAccessibilityIdentifier(identifier);
    field->setFrame(ui::Rect(x, y, width, kRow - 8));
    panel.addSubview(field);
    return field;
}

// A field says what it is for above it: a placeholder says nothing once the
// field is filled, and some start filled.
void addFieldLabel(ui::View& panel, const std::string& text, double y, double x, double width)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(kFieldLabel);
    label->setFrame(ui::Rect(x, y + 2, width, kFieldLabelHeight - 2));
    panel.addSubview(label);
}

void keepInFront(ui::Window& window, const std::shared_ptr<ui::View>& panel)
{
    if (panel->superview().get() != &window)
        window.addSubview(panel);
    else if (window.subviews().back() != panel)
        window.bringSubviewToFront(panel);
}

// The sheet has gone by the time the mail helper has ended: the reason is told
// over whatever is in front then.
void tellMailFailed(const std::string& path, int status, const std::string& errors)
{
    auto window = ui::Application::shared().keyWindow();
    auto front = window ? window->rootViewController() : nullptr;
    if (!front)
        return;
    while (auto presented = front->presentedViewController()) {
        if (presented->isBeingDismissed())
            break;
        front = presented;
    }
    std::string reason;
    // The exit statuses every xdg-utils command shares.
    switch (status) {
    case 2:
    case 5: reason = platform::localized("The file could not be read to attach it."); break;
    case 3:
    case -1:
        reason = platform::localized("No e-mail program is set up on this computer. Choose one in your desktop's "
                                     "default applications, or copy the file and attach it yourself.");
        break;
    default: {
        auto last = errors.find_last_not_of("\n ");
        auto line = last == std::string::npos ? std::string() : errors.substr(0, last + 1);
        line = line.substr(line.find_last_of('\n') == std::string::npos ? 0 : line.find_last_of('\n') + 1);
        reason = platform::localized("The e-mail program could not start.") + (line.empty() ? "" : " " + line);
    }
    }
    auto alert = ui::AlertController::make(
        platform::stringWithTexts(platform::localized("%@ was not sent"),
            { std::filesystem::path(path).filename().string() }),
        reason, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default));
    front->presentViewController(alert, true);
}

std::optional<std::string> firstFile(const ui::ActivityViewController& sheet)
{
    for (const auto& item : sheet.activityItems()) {
        if (auto url = std::get_if<platform::Url>(&item); url && url->isFileURL())
            return url->path();
    }
    return std::nullopt;
}

std::string firstText(const ui::ActivityViewController& sheet)
{
    for (const auto& item : sheet.activityItems()) {
        if (auto text = std::get_if<std::string>(&item))
            return *text;
        if (auto url = std::get_if<platform::Url>(&item))
            return url->isFileURL() ? url->path() : url->absoluteString();
    }
    return {};
}

std::string defaultSaveFolder()
{
    std::string home = platform::Directories::applicationHome();
    return std::filesystem::is_directory(home + "/Desktop") ? home + "/Desktop" : home;
}

std::optional<int> pageNumber(const std::shared_ptr<ui::TextField>& field)
{
    if (!field || field->text().empty())
        return std::nullopt;
    try {
        return std::stoi(field->text());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

SystemPanels& SystemPanels::shared()
{
    static SystemPanels panels;
    return panels;
}

void SystemPanels::sync()
{
    syncMenu();
    syncShareSheet();
    syncPrintPanel();
}

bool SystemPanels::cancelFront()
{
    if (auto menu = ui::DocumentInteractionController::shownMenu()) {
        menu->dismissMenuAnimated(true);
        sync();
        return true;
    }
    auto& printer = ui::PrintInteractionController::sharedPrintController();
    if (printer.isPresented()) {
        printer.finish(false);
        sync();
        return true;
    }
    auto window = ui::Application::shared().keyWindow();
    if (auto sheet = window ? std::dynamic_pointer_cast<ui::ActivityViewController>(window->topViewController()) : nullptr)
        return sheet->finish(std::nullopt, false);
    return false;
}

void SystemPanels::syncMenu()
{
    auto shown = ui::DocumentInteractionController::shownMenu();
    if (shown && shown->menu() == ui::DocumentInteractionController::Menu::None)
        shown.reset();
    if (!shown || shown != menuOwner_.lock()) {
        if (menuPanel_)
            menuPanel_->removeFromSuperview();
        menuPanel_.reset();
        menuOwner_.reset();
    }
    if (shown && !menuPanel_)
        showMenu(shown);
    auto window = ui::Application::shared().keyWindow();
    if (menuPanel_ && window)
        keepInFront(*window, menuPanel_);
}

void SystemPanels::showMenu(const std::shared_ptr<ui::DocumentInteractionController>& menu)
{
    auto window = ui::Application::shared().keyWindow();
    if (!window)
        return;
    std::weak_ptr<ui::DocumentInteractionController> weak = menu;
    auto panel = makePanel("openInMenu");
    double y = addTitle(*panel, menu->name(), 6, kPanelWidth);
    for (const auto& application : menu->menuApplications()) {
        addButton(*panel, application, y, kPanelWidth, [weak, application] {
            if (auto m = weak.lock())
                m->chooseApplication(application);
        });
        y += kRow;
    }
    if (menu->menu() == ui::DocumentInteractionController::Menu::Options) {
        addButton(*panel, platform::localized(kDefaultApplication), y, kPanelWidth, [weak] {
            auto m = weak.lock();
            if (!m)
                return;
            XdgDocumentHandoff handoff;
            auto name = handoff.defaultApplicationForUrl(m->url());
            const auto& offered = m->menuApplications();
            if (name && std::find(offered.begin(), offered.end(), *name) != offered.end()) {
                m->chooseApplication(*name);
            } else {
                m->dismissMenuAnimated(true);
                Process::spawnDetached({"xdg-open", m->url().path()});
            }
        });
        y += kRow;
    }
    addButton(*panel, platform::localized("Cancel"), y, kPanelWidth, [weak] {
        if (auto m = weak.lock())
            m->dismissMenuAnimated(true);
    });
    y += kRow + 4;

    // Beside the anchor, kept on screen.
    auto bounds = window->bounds();
    ui::Rect anchor(bounds.midX(), bounds.midY(), 0, 0);
    if (auto view = menu->anchorView())
        anchor = view->convertRectToView(menu->anchorRect(), nullptr);
    double height = std::min(y, bounds.height());
    double x = std::clamp(anchor.midX() - kPanelWidth / 2, 0.0, std::max(0.0, bounds.width() - kPanelWidth));
    double top = anchor.maxY() + 6;
    if (top + height > bounds.height())
        top = std::max(0.0, anchor.minY() - 6 - height);
    panel->setFrame(ui::Rect(x, top, kPanelWidth, height));
    menuPanel_ = panel;
    menuOwner_ = menu;
    window->addSubview(panel);
}

void SystemPanels::syncShareSheet()
{
    auto window = ui::Application::shared().keyWindow();
    auto sheet = window ? std::dynamic_pointer_cast<ui::ActivityViewController>(window->topViewController()) : nullptr;
    if (!sheet || !sheet->isViewLoaded())
        return;
    auto view = sheet->view();
    bool filled = std::any_of(view->subviews().begin(), view->subviews().end(),
        [](const auto& v) { return v->accessibilityIdentifier() == "shareSheet"; });
    if (!filled)
        fillShareSheet(*sheet);
}

void SystemPanels::fillShareSheet(ui::ActivityViewController& sheet)
{
    auto view = sheet.view();
    // Over the whole window the sheet dims what it covers; a popover is only
    // its panel.
    if (!view->backgroundColor() && sheet.modalPresentationStyle() != ui::ModalPresentationStyle::Popover)
        view->setBackgroundColor(ui::Color::white(0.0, 0.25));
    std::weak_ptr<ui::ActivityViewController> weak =
        std::static_pointer_cast<ui::ActivityViewController>(sheet.shared_from_this());
    auto finish = [weak](std::optional<std::string> type, bool completed) {
        if (auto s = weak.lock())
            s->finish(type, completed);
    };
    auto file = firstFile(sheet);
    auto panel = makePanel("shareSheet");
    double y = addTitle(*panel, file ? std::filesystem::path(*file).filename().string() : platform::localized("Share"), 6, kPanelWidth);
    if (file) {
        std::string path = *file;
        addButton(*panel, platform::localized("Open in Another Application"), y, kPanelWidth, [finish, path] {
            finish("open-in", true);
            auto menu = ui::DocumentInteractionController::interactionControllerWithURL(platform::Url::fileURLWithPath(path));
            auto window = ui::Application::shared().keyWindow();
            if (window)
                menu->presentOpenInMenuFromRect(ui::Rect(window->bounds().midX(), window->bounds().midY() - 100, 0, 0),
                    window, true);
        });
        y += kRow;
        addFieldLabel(*panel, platform::localized("Folder to copy to"), y, 12, kPanelWidth - 24);
        y += kFieldLabelHeight;
        shareFolder_ = addField(*panel, platform::localized("Folder"), defaultSaveFolder(), y + 4, 12, kPanelWidth - 24,
            "shareFolder");
        shareFolder_->setAccessibilityLabel(platform::localized("Folder to copy to"));
        y += kRow;
        addButton(*panel, platform::localized("Copy to Folder"), y, kPanelWidth, [this, weak, path] {
            if (auto s = weak.lock())
                copyToFolder(*s, path, false);
        });
        y += kRow;
        addButton(*panel, platform::localized("Send by E-mail"), y, kPanelWidth, [finish, path] {
            finish("mail", true);
            Process::runInBackground({"xdg-email", "--attach", path}, [path](int status, const std::string& errors) {
                if (status != 0)
                    tellMailFailed(path, status, errors);
            });
        });
        y += kRow;
    }
    std::string text = firstText(sheet);
    addButton(*panel, platform::localized(file ? "Copy Path" : "Copy"), y, kPanelWidth, [finish, text] {
        ui::Pasteboard::generalPasteboard().setString(text);
        finish("copy", true);
    });
    y += kRow;
    addButton(*panel, platform::localized("Cancel"), y, kPanelWidth, [finish] { finish(std::nullopt, false); });
    y += kRow + 4;
    // A popover is as large as its panel.
    if (sheet.modalPresentationStyle() == ui::ModalPresentationStyle::Popover)
        sheet.setPreferredContentSize({kPanelWidth, y});
    auto bounds = view->bounds();
    panel->setFrame(ui::Rect(std::max(0.0, (bounds.width() - kPanelWidth) / 2), std::max(0.0, (bounds.height() - y) / 2),
        kPanelWidth, y));
    panel->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin
        | ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    view->addSubview(panel);
}

void SystemPanels::copyToFolder(ui::ActivityViewController& sheet, const std::string& path, bool replace)
{
    auto result = CopyToFolder::copy(path, shareFolder_ ? shareFolder_->text() : defaultSaveFolder(), replace);
    std::weak_ptr<ui::ActivityViewController> weak =
        std::static_pointer_cast<ui::ActivityViewController>(sheet.shared_from_this());
    switch (result.outcome) {
    case CopyToFolder::Outcome::Copied: {
        // Said over the sheet, which closes with the answer.
        auto done = ui::AlertController::make(
            platform::stringWithTexts(platform::localized("Copied %@"),
                { std::filesystem::path(result.target).filename().string() }),
            platform::stringWithTexts(platform::localized("The copy is in %@."),
                { std::filesystem::path(result.target).parent_path().string() }),
            ui::AlertControllerStyle::Alert);
        done->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default,
            [weak](ui::AlertAction&) {
                if (auto s = weak.lock())
                    s->finish("save", true);
            }));
        sheet.presentViewController(done, true);
        return;
    }
    case CopyToFolder::Outcome::NameTaken: {
        auto name = std::filesystem::path(result.target).filename().string();
        auto question = ui::AlertController::make(
            platform::stringWithTexts(platform::localized("Replace %@?"), { name }),
            platform::localized("A file with this name is already in that folder. Replacing it loses what it holds."),
            ui::AlertControllerStyle::Alert);
        question->addAction(ui::AlertAction::make(platform::localized("Cancel"), ui::AlertActionStyle::Cancel));
        question->addAction(ui::AlertAction::make(platform::localized("Replace"), ui::AlertActionStyle::Destructive,
            [this, weak, path](ui::AlertAction&) {
                if (auto s = weak.lock())
                    copyToFolder(*s, path, true);
            }));
        sheet.presentViewController(question, true);
        return;
    }
    case CopyToFolder::Outcome::Failed: {
        auto alert = ui::AlertController::make(platform::localized("The file was not copied"), result.reason,
            ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::make(platform::localized("OK"), ui::AlertActionStyle::Default));
        sheet.presentViewController(alert, true);
        return;
    }
    }
}

void SystemPanels::syncPrintPanel()
{
    auto& controller = ui::PrintInteractionController::sharedPrintController();
    if (!controller.isPresented()) {
        if (printPanel_)
            printPanel_->removeFromSuperview();
        printPanel_.reset();
        return;
    }
    if (!printPanel_)
        showPrintPanel();
    auto window = ui::Application::shared().keyWindow();
    if (printPanel_ && window)
        keepInFront(*window, printPanel_);
}

void SystemPanels::showPrintPanel()
{
    auto window = ui::Application::shared().keyWindow();
    if (!window)
        return;
    auto& controller = ui::PrintInteractionController::sharedPrintController();
    constexpr double width = 360;
    auto panel = makePanel("printPanel");
    double y = addTitle(*panel, platform::localized("Print"), 6, width);
    auto destinations = PrintJob::printers();
    destinations.push_back(PrintJob::saveAsPdf);
    printer_ = destinations.front();
    auto buttons = std::make_shared<std::vector<std::shared_ptr<ui::Button>>>();
    for (const auto& name : destinations) {
        std::string title = name == PrintJob::saveAsPdf ? platform::localized(PrintJob::saveAsPdf) : name;
        auto button = addButton(*panel, title, y, width, {}, ui::Color::darkGrayColor());
        button->setTitleColor(ui::Color::systemBlueColor(), ui::ControlState::Selected);
        button->setSelected(name == printer_);
        button->addTarget([this, buttons, name](ui::Control& sender) {
            printer_ = name;
            for (const auto& b : *buttons)
                b->setSelected(b.get() == &sender);
        }, ui::ControlEvents::TouchUpInside);
        buttons->push_back(button);
        y += kRow;
    }
    std::string pdf = platform::Directories::documents() + "/" + platform::localized("Printed") + ".pdf";
    addFieldLabel(*panel, platform::localized("PDF file"), y, 12, width - 24);
    y += kFieldLabelHeight;
    pdfPath_ = addField(*panel, platform::localized("PDF file"), pdf, y + 4, 12, width - 24, "printPdfPath");
    pdfPath_->setAccessibilityLabel(platform::localized("PDF file"));
    y += kRow;
    firstPage_.reset();
    lastPage_.reset();
    if (controller.showsPageRange()) {
        addFieldLabel(*panel, platform::localized("From page"), y, 12, (width - 36) / 2);
        addFieldLabel(*panel, platform::localized("To page"), y, width / 2 + 6, (width - 36) / 2);
        y += kFieldLabelHeight;
        firstPage_ = addField(*panel, platform::localized("From page"), "", y + 4, 12, (width - 36) / 2, "printFirstPage");
        lastPage_ = addField(*panel, platform::localized("To page"), "", y + 4, width / 2 + 6, (width - 36) / 2, "printLastPage");
        y += kRow;
    }
    addButton(*panel, platform::localized("Print"), y, width, [this] { print(); });
    y += kRow;
    addButton(*panel, platform::localized("Cancel"), y, width,
        [] { ui::PrintInteractionController::sharedPrintController().finish(false); });
    y += kRow + 4;
    auto bounds = window->bounds();
    panel->setFrame(ui::Rect(std::max(0.0, (bounds.width() - width) / 2), std::max(0.0, (bounds.height() - y) / 2), width,
        std::min(y, bounds.height())));
    printPanel_ = panel;
    window->addSubview(panel);
}

void SystemPanels::print()
{
    auto& controller = ui::PrintInteractionController::sharedPrintController();
    auto renderer = controller.printPageRenderer();
    if (!renderer) {
        controller.finish(false, platform::localized("There is nothing to print."));
        return;
    }
    std::optional<std::pair<int, int>> pages;
    auto first = pageNumber(firstPage_), last = pageNumber(lastPage_);
    if (first || last)
        pages = std::make_pair(first.value_or(1) - 1, last.value_or(renderer->numberOfPages()) - 1);
    auto error = printer_ == PrintJob::saveAsPdf ? PrintJob::writePdf(*renderer, pdfPath_->text(), pages)
                                                 : PrintJob::print(*renderer, printer_, pages);
    controller.finish(!error, error);
}

}  // namespace desktop
