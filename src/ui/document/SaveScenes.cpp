#include "ui/document/SaveScenes.h"

#include "ui/browser/BrowserScenes.h"
#include "ui/document/SaveViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace orvanta {

namespace {

constexpr double Width = 600;
constexpr double Height = 500;
constexpr double BarHeight = 68;
constexpr double ButtonWidth = 88;
constexpr double Margin = 16;
constexpr const char* ContainerIdentifier = "containerView";

std::shared_ptr<ui::View> loadSaveView(SaveViewController& owner)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Width, Height });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setBackgroundColor(ui::Color::whiteColor());
    auto weak = std::weak_ptr<SaveViewController>(std::static_pointer_cast<SaveViewController>(owner.shared_from_this()));

    auto cancel = std::make_shared<ui::Button>();
    cancel->setFrame({ Margin, Margin, ButtonWidth, 36 });
    cancel->setTitle(platform::localized("Cancel"));
    cancel->setAccessibilityIdentifier("cancelButton");
    cancel->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->cancelButtonWasTapped();
    }, ui::ControlEvents::TouchUpInside);
    root->addSubview(cancel);

    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ 2 * Margin + ButtonWidth, Margin, Width - 4 * Margin - 2 * ButtonWidth, 36 });
    field->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    field->setPlaceholder(platform::localized("File name"));
    field->setAccessibilityIdentifier("textField");
    field->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->textFieldHasChange();
    }, ui::ControlEvents::EditingChanged);
    field->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->goKeyWasTapped();
    }, ui::ControlEvents::EditingDidEndOnExit);
    root->addSubview(field);

    auto save = std::make_shared<ui::Button>();
    save->setFrame({ Width - Margin - ButtonWidth, Margin, ButtonWidth, 36 });
    save->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    save->setTitle(platform::localized("Save"));
    save->setAccessibilityIdentifier("saveButton");
    save->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->saveButtonWasTapped();
    }, ui::ControlEvents::TouchUpInside);
    root->addSubview(save);

    auto container = std::make_shared<ui::View>(ui::Rect { 0, BarHeight, Width, Height - BarHeight });
    container->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    container->setAccessibilityIdentifier(ContainerIdentifier);
    root->addSubview(container);

    owner.setTextField(field);
    owner.setSaveButton(save);
    return root;
}

}  // namespace

void SaveScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    auto embed = BrowserScenes::embedSegue([](ui::ViewController& source) {
        auto root = source.view();
        for (const auto& subview : root->subviews()) {
            if (subview->accessibilityIdentifier() == ContainerIdentifier)
                return subview;
        }
        return root;
    });
    storyboard.scenes.emplace(SaveViewController::SceneIdentifier,
        ui::StoryboardScene::of<SaveViewController>(loadSaveView, { embed }));
    BrowserScenes::addTo(storyboard);
}

}  // namespace orvanta
