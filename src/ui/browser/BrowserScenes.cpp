#include "ui/browser/BrowserScenes.h"

#include "ui/browser/DeviceFilesTableViewController.h"
#include "ui/browser/DeviceFilesViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace orvanta {

namespace {

constexpr double Width = 600;
constexpr double Height = 500;
constexpr double BreadcrumbHeight = 36;

std::shared_ptr<ui::View> loadBrowserView(DeviceFilesViewController& owner)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Width, Height });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto breadcrumb = std::make_shared<ui::Label>();
    breadcrumb->setFrame({ 16, 0, Width - 32, BreadcrumbHeight });
    breadcrumb->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    breadcrumb->setTextColor(ui::Color::darkGrayColor());
    breadcrumb->setAccessibilityIdentifier("filePathBreadcrumb");
    breadcrumb->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget([weak = std::weak_ptr<ui::Responder>(owner.shared_from_this())](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<DeviceFilesViewController>(weak.lock()))
            self->breadcrumbWasTapped();
    });
    breadcrumb->addGestureRecognizer(tap);
    root->addSubview(breadcrumb);

    auto container = std::make_shared<ui::View>(ui::Rect { 0, BreadcrumbHeight, Width, Height - BreadcrumbHeight });
    container->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    container->setAccessibilityIdentifier("tableContainer");
    root->addSubview(container);

    auto warning = std::make_shared<ui::Label>();
    warning->setFrame({ 16, BreadcrumbHeight + 40, Width - 32, 40 });
    warning->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    warning->setTextAlignment(ui::TextAlignment::Center);
    warning->setTextColor(ui::Color::secondaryLabelColor());
    warning->setText(platform::localized("No documents found"));
    warning->setAccessibilityIdentifier("noDocumentsWarning");
    warning->setHidden(true);
    root->addSubview(warning);

    owner.setFilePathBreadcrumb(breadcrumb);
    owner.setNoDocumentsWarning(warning);
    owner.setTableContainer(container);
    return root;
}

}  // namespace

void BrowserScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    ui::SegueTemplate embed = embedSegue([](ui::ViewController& source) {
        return static_cast<DeviceFilesViewController&>(source).tableContainer();
    });
    embed.destination = TableScene;
    storyboard.scenes.emplace(BrowserScene,
        ui::StoryboardScene::of<DeviceFilesViewController>(loadBrowserView, { embed }));
    storyboard.scenes.emplace(TableScene, ui::StoryboardScene::of<DeviceFilesTableViewController>());
}

ui::SegueTemplate BrowserScenes::embedSegue(std::function<std::shared_ptr<ui::View>(ui::ViewController& source)> container)
{
    ui::SegueTemplate segue;
    segue.identifier = DeviceFilesViewController::EmbedSegueIdentifier;
    segue.kind = ui::SegueKind::Embed;
    segue.destination = BrowserScene;
    segue.containerView = std::move(container);
    return segue;
}

}  // namespace orvanta
