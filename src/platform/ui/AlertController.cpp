/*
 * Builds and runs an alert or an action sheet. The controller collects actions and text fields,
 * and loadView turns them into labels, fields and buttons stacked in a panel over a dimmed root.
 * AlertView sizes that column and places it in the middle or at the bottom. A button tap, or any
 * caller, goes through chooseAction, which dismisses the alert and runs the action's handler after
 * the dismissal, keeping the controller alive until then.
 */
#include "platform/ui/AlertController.h"

#include "platform/base/Exception.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double TextToAnswersGap = 8;

// Lays out the alert's panel: a column in the middle (alerts) or at the
// bottom (action sheets) of the dimmed background.
class AlertView : public View {
public:
    // loadView adds panel_ to the root itself; this view only sizes and places it.
    AlertView(std::shared_ptr<View> panel, bool sheet) : panel_(std::move(panel)), sheet_(sheet) {}
    std::string className() const override { return "AlertView"; }

    void layoutSubviews() override
    {
        // In a window 320 points wide, an alert gets min(270, 300) = 270 points, with content 238
        // points wide between 16-point margins.
        double width = std::min(sheet_ ? 400.0 : 270.0, bounds().width() - 20);
        double inner = width - 32;
        double y = 16;
        bool answers = false;
        for (const auto& v : panel_->subviews()) {
            // The texts stand as far above the first answer's separator as
            // the title stands below the panel's top.
            if (!answers && std::dynamic_pointer_cast<Button>(v)) {
                answers = true;
                // The gap is added only when some text stands above the first button; an alert
                // made only of buttons starts them at the top margin.
                if (y > 16)
                    y += TextToAnswersGap;
            }
            double height = 40;
            if (auto label = std::dynamic_pointer_cast<Label>(v)) {
                // Texts wrap: as tall as they draw at this width.
                height = std::ceil(TextMetrics::wrappedSize(label->text(), label->font(), inner).height) + 4;
            } else if (std::dynamic_pointer_cast<TextField>(v)) {
                height = 30;
            } else if (auto button = std::dynamic_pointer_cast<Button>(v)) {
                // A long answer wraps in a taller button, never cut.
                double text = inner - 2 * Button::kContentPadding;
                auto title = button->currentTitle().value_or("");
                height = std::max(height,
                    std::ceil(TextMetrics::wrappedSize(title, button->titleFont(), text).height) + 2 * Button::kContentPadding);
            }
            v->setFrame(Rect(16, y, inner, height));
            // A title 20 points tall spans 16 to 36. The first button then starts at 44 + 8 = 52,
            // and a 40-point button moves y to 100, so the panel is 104 tall.
            y += height + 8;
        }
        double height = y + 4;
        double x = (bounds().width() - width) / 2;
        // A sheet sits 10 points above the bottom and an alert is centred. Either is held at 0
        // when it is taller than the view.
        double top = sheet_ ? bounds().height() - height - 10 : (bounds().height() - height) / 2;
        panel_->setFrame(Rect(x, std::max(0.0, top), width, height));
    }

private:
    std::shared_ptr<View> panel_;
    bool sheet_;
};

}  // namespace

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
    AlertControllerStyle style)
    : title_(std::move(title))
    , message_(std::move(message))
    , style_(style)
{
    setModalPresentationStyle(ModalPresentationStyle::Custom);
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
    std::optional<std::string> message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action)
{
    // A second cancel action throws, so an alert holds at most one.
    if (action->style() == AlertActionStyle::Cancel
        && std::any_of(actions_.begin(), actions_.end(), [](const auto& a) { return a->style() == AlertActionStyle::Cancel; }))
        throw platform::Exception("InvalidArgument", "An alert can only have one action with a style of cancel");
    actions_.push_back(action);
}

void AlertController::addTextFieldWithConfigurationHandler(const TextFieldConfiguration& configuration)
{
    // Text fields are allowed only on plain alerts; on an action sheet this throws.
    if (style_ != AlertControllerStyle::Alert)
        throw platform::Exception("InvalidArgument", "Text fields can only be added to an alert of style alert");
    auto field = std::make_shared<TextField>();
    if (configuration)
        configuration(*field);
    textFields_.push_back(field);
}

std::shared_ptr<AlertAction> AlertController::defaultAction() const
{
    // The preferred action counts only if it was added to this alert; otherwise the cancel action,
    // or else the sole action, is used.
    if (preferred_ && std::find(actions_.begin(), actions_.end(), preferred_) != actions_.end())
        return preferred_;
    return escapeAction();
}

std::shared_ptr<AlertAction> AlertController::escapeAction() const
{
    for (const auto& a : actions_) {
        if (a->style() == AlertActionStyle::Cancel)
            return a;
    }
    // With no cancel action, a single action also counts as the escape; two or more give none.
    return actions_.size() == 1 ? actions_.front() : nullptr;
}

std::shared_ptr<AlertAction> AlertController::actionWithTitle(const std::string& title) const
{
    for (const auto& a : actions_) {
        if (a->title() == title)
            return a;
    }
    return nullptr;
}

bool AlertController::chooseAction(const std::shared_ptr<AlertAction>& action)
{
    // Refused while the action is disabled, while another choice is being dismissed, while the
    // alert is not presented, or before its presentation has finished.
    if (!action || !action->isEnabled() || choosing_ || !presentingViewController() || isBeingPresented())
        return false;
    if (std::find(actions_.begin(), actions_.end(), action) == actions_.end())
        return false;
    choosing_ = true;
    // The alert stays alive until the handler has run.
    auto keepAlive = selfAs<AlertController>();
    dismissViewController(true, [keepAlive, action] {
        // choosing_ is cleared before the handler runs.
        keepAlive->choosing_ = false;
        if (action->handler())
            action->handler()(*action);
    });
    return true;
}

void AlertController::loadView()
{
    auto panel = std::make_shared<View>();
    panel->setBackgroundColor(Color::white(0.97));
    panel->layer().setCornerRadius(13);
    auto text = [&](const std::optional<std::string>& s, const char* identifier) {
        if (!s)
            return;
        auto label = std::make_shared<Label>();
        label->setText(*s);
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier(identifier);
        if (std::string(identifier) == "alert.title")
            label->setFont(Font::systemFont(label->font().size, FontWeight::Semibold));
        panel->addSubview(label);
    };
    // Subviews are added as title, message, fields, then buttons; AlertView counts on the texts
    // coming before the first button to place the gap.
    text(title_, "alert.title");
    text(message_, "alert.message");
    for (const auto& field : textFields_) {
        field->setBackgroundColor(Color::whiteColor());
        field->layer().setBorderWidth(1);
        field->layer().setBorderColor(Color::white(0.8));
        field->layer().setCornerRadius(5);
        panel->addSubview(field);
    }
    // Buttons hold the controller and their action weakly, so the view does not keep either alive;
    // a tap after either is gone does nothing.
    std::weak_ptr<AlertController> weak = selfAs<AlertController>();
    for (const auto& action : actions_) {
        auto button = std::make_shared<Button>();
        button->setTitle(action->title());
        button->setAccessibilityLabel(action->title());
        // The enabled state is copied once here, and chooseAction checks the action again on every
        // tap.
        button->setEnabled(action->isEnabled());
        if (action->style() == AlertActionStyle::Destructive)
            button->setTitleColor(Color::systemRedColor());
        std::weak_ptr<AlertAction> weakAction = action;
        button->addTarget([weak, weakAction](Control&) {
            auto self = weak.lock();
            auto a = weakAction.lock();
            if (self && a)
                self->chooseAction(a);
        }, ControlEvents::TouchUpInside);
        panel->addSubview(button);
    }
    auto root = std::make_shared<AlertView>(panel, style_ == AlertControllerStyle::ActionSheet);
    root->setBackgroundColor(Color::blackColor().withAlpha(0.2));
    root->addSubview(panel);
    setView(root);
}

void AlertController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // As on the platform, typing goes to the first text field at once.
    if (!textFields_.empty())
        textFields_.front()->becomeFirstResponder();
}

void AlertController::validatePresentation(const ViewController& presenter) const
{
    if (style_ != AlertControllerStyle::ActionSheet)
        return;
    if (presenter.traitCollection().horizontalSizeClass != SizeClass::Regular)
        return;
    // const is cast away only to reach popoverPresentationController.
    auto* self = const_cast<AlertController*>(this);
    auto popover = self->popoverPresentationController();
    if (!popover || !popover->sourceView())
        throw platform::Exception("GenericException",
            "An action sheet in a regular width must be presented as a popover with a source view");
}

}  // namespace ui
