/*
 * Builds and drives the cancellable progress overlay. registerNib installs a layout built in code
 * under the nib name, and the constructor registers it. The nib loader receives the controller and
 * fills its weak outlets with the panel, title, bar and cancel button. progressIndicatorForView
 * sizes the overlay to the host, wires the cancel button to onCancel, adds the overlay to the host
 * and starts the appearance step. viewWillAppear keeps everything invisible at first, then dims
 * the background and fades the panel in after the delay.
 */
#include "ui/widgets/ProgressViewController.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ProgressView.h"

namespace orvanta {

namespace {

constexpr double PanelWidth = 300;
constexpr double PanelHeight = 132;

// The nib's layout: the dimmed root, and a centred panel holding the title, the
// bar and the cancel button.
std::shared_ptr<ui::View> loadNib(ui::ViewController* owner)
{
    // The owner is taken to be a ProgressViewController; with a null owner the views are still
    // built, but no outlets are set.
    auto* controller = static_cast<ProgressViewController*>(owner);
    // The root is laid out at 400 by 400 and stretches with its superview. The panel keeps its 300
    // by 132 size, and its flexible margins keep it centred: it starts at (50, 134).
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, 400, 400 });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);

    auto panel = std::make_shared<ui::View>(
        ui::Rect { (400 - PanelWidth) / 2, (400 - PanelHeight) / 2, PanelWidth, PanelHeight });
    panel->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin
        | ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    panel->setBackgroundColor(ui::Color::white(0.97));
    panel->layer().setCornerRadius(14);
    panel->setAccessibilityIdentifier("enclosingView");
    root->addSubview(panel);

    auto title = std::make_shared<ui::Label>();
    title->setFrame({ 16, 16, PanelWidth - 32, 24 });
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setAccessibilityIdentifier("titleLabel");
    panel->addSubview(title);

    auto bar = std::make_shared<ui::ProgressView>();
    bar->setFrame({ 24, 56, PanelWidth - 48, 4 });
    bar->setAccessibilityIdentifier("progressView");
    panel->addSubview(bar);

    auto cancel = std::make_shared<ui::Button>();
    // The 120-wide button is centred in the 300-wide panel at x 90, below the bar.
    cancel->setFrame({ (PanelWidth - 120) / 2, 80, 120, 36 });
    cancel->setTitle(platform::localized("Cancel"));
    cancel->setAccessibilityIdentifier("cancelButton");
    panel->addSubview(cancel);

    if (controller) {
        controller->setEnclosingView(panel);
        controller->setTitleLabel(title);
        controller->setProgressView(bar);
        controller->setCancelButton(cancel);
    }
    return root;
}

}  // namespace

void ProgressViewController::registerNib()
{
    // Registration happens once, so every new controller may call this without replacing the
    // loader.
    if (!ui::Nib::isRegistered(NibName))
        ui::Nib::registerNib(NibName, loadNib);
}

ProgressViewController::ProgressViewController()
    : ui::ViewController(NibName)
{
    registerNib();
}

std::shared_ptr<ProgressViewController> ProgressViewController::progressIndicatorForView(
    const std::shared_ptr<ui::View>& host, const std::string& title, CancelBlock onCancel)
{
    auto controller = std::make_shared<ProgressViewController>();
    // Asking for the view loads it through the registered nib, so the outlets are set before the
    // title and button are used below.
    auto view = controller->view();
    if (host)
        view->setFrame(host->frame());
    if (auto label = controller->titleLabel())
        label->setText(title);
    controller->cancelBlock_ = std::move(onCancel);
    if (auto button = controller->cancelButton()) {
        // The action holds the controller only weakly, so the button inside the controller's view
        // does not keep the controller alive.
        button->addTarget([weak = std::weak_ptr<ProgressViewController>(controller)](ui::Control&) {
            if (auto self = weak.lock())
                self->onCancel();
        },
            ui::ControlEvents::TouchUpInside);
    }
    if (host) {
        host->addSubview(view);
        // The view joins the host directly, without a parent screen, so the
        // appearance sequence starts here.
        controller->viewWillAppear(false);
    }
    return controller;
}

void ProgressViewController::setProgress(double percent)
{
    if (auto bar = progressView())
        bar->setProgress(static_cast<float>(percent / 100.0), true);
}

void ProgressViewController::onCancel()
{
    // The overlay leaves the host before the callback runs, so the callback already sees it gone.
    if (auto root = viewIfLoaded())
        root->removeFromSuperview();
    if (cancelBlock_)
        cancelBlock_();
}

void ProgressViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // For the first AppearanceDelay seconds, the overlay covers the host but shows nothing: the
    // panel is hidden and the background is clear.
    if (auto panel = enclosingView())
        panel->setHidden(true);
    if (auto root = viewIfLoaded())
        root->setBackgroundColor(ui::Color::white(0, 0));

    // The delayed step keeps the controller until it has run; it then changes
    // only views that may no longer be on screen.
    auto self = selfAs<ProgressViewController>();
    platform::MainQueue::main().after(AppearanceDelay, [self] {
        // The background becomes black at half opacity.
        if (auto root = self->viewIfLoaded())
            root->setBackgroundColor(ui::Color::white(0, 0.5));
        auto panel = self->enclosingView();
        if (!panel)
            return;
        // Alpha is set to 0 before unhiding, so the panel fades in over FadeInDuration instead of
        // appearing at full strength first.
        panel->setAlpha(0);
        panel->setHidden(false);
        ui::Animation::animate(FadeInDuration, [panel] { panel->setAlpha(1.0); });
    });
}

}  // namespace orvanta
