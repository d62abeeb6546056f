/*
 * Builds the save dialog's view in code and registers it as a storyboard scene. loadSaveView lays
 * out a fixed 600 by 500 root: a top bar holding a cancel button, a file-name label over its
 * field, and a save button, with an empty container below it. Each control calls back into the
 * owning SaveViewController through a weak pointer, and the field and save button are handed to
 * that owner. addTo registers the scene with an embed segue that finds the container by its
 * accessibility identifier, then adds the browser scenes to the same storyboard.
 */
#include "ui/document/SaveScenes.h"

#include "ui/browser/BrowserScenes.h"
#include "ui/document/SaveViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace orvanta {

namespace {

constexpr double Width = 600;
constexpr double Height = 500;
constexpr double BarHeight = 76;
// The name field sits under its label; the buttons line up with the field.
constexpr double LabelTop = 6;
constexpr double LabelHeight = 18;
// 6 + 18 + 2 = 26, so the field starts 2 points under the label.
constexpr double FieldTop = LabelTop + LabelHeight + 2;
constexpr double FieldHeight = 36;
constexpr double ButtonWidth = 88;
constexpr double Margin = 16;
constexpr const char* ContainerIdentifier = "containerView";

std::shared_ptr<ui::View> loadSaveView(SaveViewController& owner)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Width, Height });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setBackgroundColor(ui::Color::whiteColor());
    // shared_from_this needs the owner to be held by a shared_ptr already; the targets capture it
    // weakly, so a late tap after the controller is gone does nothing.
    auto weak = std::weak_ptr<SaveViewController>(std::static_pointer_cast<SaveViewController>(owner.shared_from_this()));

    auto cancel = std::make_shared<ui::Button>();
    cancel->setFrame({ Margin, FieldTop, ButtonWidth, FieldHeight });
    cancel->setTitle(platform::localized("Cancel"));
    cancel->setAccessibilityIdentifier("cancelButton");
    cancel->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->cancelButtonWasTapped();
    }, ui::ControlEvents::TouchUpInside);
    root->addSubview(cancel);

    // 600 − 64 − 176 = 360: the field runs from x 120 to 480, and the save button starts at 496,
    // one margin past it.
    const double fieldWidth = Width - 4 * Margin - 2 * ButtonWidth;
    auto label = std::make_shared<ui::Label>();
    label->setFrame({ 2 * Margin + ButtonWidth, LabelTop, fieldWidth, LabelHeight });
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    label->setText(platform::localized("File name"));
    label->setFont(ui::Font::systemFont(13, ui::FontWeight::Medium));
    label->setTextColor(ui::Color::darkGrayColor());
    label->setAccessibilityIdentifier("textFieldLabel");
    root->addSubview(label);

    // A white box with a border, so that it reads as a place to type.
    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ 2 * Margin + ButtonWidth, FieldTop, fieldWidth, FieldHeight });
    field->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    field->setBackgroundColor(ui::Color::whiteColor());
    field->layer().setBorderWidth(1);
    field->layer().setBorderColor(ui::Color::white(0.6));
    field->layer().setCornerRadius(6);
    field->setPlaceholder(platform::localized("Name of the new file"));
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
    save->setFrame({ Width - Margin - ButtonWidth, FieldTop, ButtonWidth, FieldHeight });
    // As the root widens, the field stretches and the save button keeps its right margin.
    save->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    save->setTitle(platform::localized("Save"));
    save->setAccessibilityIdentifier("saveButton");
    save->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->saveButtonWasTapped();
    }, ui::ControlEvents::TouchUpInside);
    root->addSubview(save);

    // The container starts at 76, 14 points under the field's bottom edge at 62, and fills the
    // remaining 424 points.
    auto container = std::make_shared<ui::View>(ui::Rect { 0, BarHeight, Width, Height - BarHeight });
    container->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    container->setAccessibilityIdentifier(ContainerIdentifier);
    root->addSubview(container);

    // Set last, after the controls' targets are wired, so the controller can reach the field and
    // button it reads and updates.
    owner.setTextField(field);
    owner.setSaveButton(save);
    return root;
}

}  // namespace

void SaveScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    auto embed = BrowserScenes::embedSegue([](ui::ViewController& source) {
        auto root = source.view();
        // Matches the identifier set on the container above; if it is not found, the embedded
        // child goes into the root itself.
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
