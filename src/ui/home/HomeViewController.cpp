#include "ui/home/HomeViewController.h"

#include "engine/AppDocumentViewController.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"
#include "ui/document/SaveViewController.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/widgets/AnimationController.h"
#include "ui/widgets/ViewTransition.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

namespace orvanta {

HomeViewController::HomeViewController()
{
    addUnwindAction(UnwindAction, [this](ui::StoryboardSegue& segue) { vexo_unwindAction(segue); });
}

void HomeViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
    if (auto button = myDocumentsButton.lock())
        button->setSelected(true);
    if (container_)
        container_->requestSegue(ExploreSegue);
}

void HomeViewController::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    if (segue.identifier() != EmbedSegue)
        return;
    container_ = std::dynamic_pointer_cast<HomePanelSwitcher>(segue.destinationViewController());
    if (container_)
        container_->setMenuControl(selfAs<HomeViewController>());
}

void HomeViewController::myDocumentsButtonWasTapped(ui::Button& sender)
{
    updateSelection(sender);
    if (container_)
        container_->requestSegue(ExploreSegue);
    menuOut();
}

void HomeViewController::recentButtonWasTapped(ui::Button& sender)
{
    updateSelection(sender);
    if (container_)
        container_->requestSegue(RecentSegue);
    menuOut();
}

void HomeViewController::createButtonWasTapped(ui::Button& sender)
{
    updateSelection(sender);
    if (container_)
        container_->requestSegue(CreateSegue);
    menuOut();
}

void HomeViewController::updateSelection(ui::Button& button)
{
    button.setSelected(true);
    for (const auto& outlet : {myDocumentsButton, recentButton, createButton}) {
        auto other = outlet.lock();
        if (other && other.get() != &button)
            other->setSelected(false);
    }
}

void HomeViewController::gettingStartedButtonWasTapped(ui::Button&)
{
    openTemplateFile(GettingStartedGuide);
}

void HomeViewController::userGuideButtonWasTapped(ui::Button&)
{
    openTemplateFile(UserGuide);
}

void HomeViewController::openTemplateFile(const std::string& fileName)
{
    auto file = AppFileLocal::templateFilePath(fileName);
    auto record = FileDatabase::sharedFileDatabase()->stateForPath(file);
    if (!record)
        return;
    // The callback keeps the record and the home screen until the working copy
    // is ready, so the guide opens even if nothing else holds them meanwhile.
    record->prepareInternalFileWithProgress(
        [record, self = selfAs<HomeViewController>()](double, TransferState state) {
            if (state != TransferStateSucceeded)
                return;
            auto settings = DocumentSettingsFactory::defaultDocumentSettings();
            auto session = record->createSession(settings);
            auto controller = AppDocumentViewController::viewControllerForSession(session, 0);
            if (!controller)
                return;
            SaveViewController::setOrvantaHandlers(controller, settings);
            self->viewTransition_ = ViewTransition::viewTransition();
            controller->setTransitioningDelegate(self->viewTransition_);
            self->presentViewController(controller, true);
        });
}

void HomeViewController::supportButtonWasTapped(ui::Button&)
{
    // A program assembled without the support screen leaves the button inert.
    if (!ui::Storyboard::isRegistered(SupportStoryboard))
        return;
    auto support = ui::Storyboard::storyboardWithName(SupportStoryboard)->instantiateInitialViewController();
    if (support)
        presentViewController(support, true);
}

void HomeViewController::logoButtonWasTapped(ui::Button&) {}

void HomeViewController::vexo_unwindAction(ui::StoryboardSegue&) {}

bool HomeViewController::isCompact() const
{
    auto loaded = viewIfLoaded();
    return loaded && loaded->traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
}

void HomeViewController::removeGreyOut()
{
    if (greyOut_)
        greyOut_->removeFromSuperview();
    greyOut_ = nullptr;
}

void HomeViewController::menuIn()
{
    if (!isCompact())
        return;
    menuPresent_ = true;
    removeGreyOut();
    auto panelArea = container_ ? container_->view() : nullptr;
    if (panelArea) {
        greyOut_ = std::make_shared<ui::View>();
        greyOut_->setAccessibilityIdentifier("greyOut");
        greyOut_->setBackgroundColor(ui::Color::white(0, 0.5));
        panelArea->addSubview(greyOut_);
        greyOut_->setTranslatesAutoresizingMaskIntoConstraints(false);
        std::map<std::string, std::shared_ptr<ui::View>> views { { "greyOut", greyOut_ } };
        panelArea->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("|[greyOut]|", views));
        panelArea->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[greyOut]|", views));
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget([weak = weak_from_this()](ui::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
                self->menuOut();
        });
        greyOut_->addGestureRecognizer(tap);
    }
    slideMenu(0);
}

void HomeViewController::menuOut()
{
    if (!isCompact())
        return;
    menuPresent_ = false;
    removeGreyOut();
    auto width = menuWidth.lock();
    slideMenu(width ? -width->constant() : 0);
}

bool HomeViewController::accessibilityPerformEscape()
{
    if (!isCompact() || !menuPresent_)
        return false;
    menuOut();
    return true;
}

void HomeViewController::slideMenu(double position)
{
    menuAnimating_ = true;
    view()->layoutIfNeeded();
    if (auto constraint = menuPosition.lock())
        constraint->setConstant(position);
    std::weak_ptr<ui::ViewController> weak = self();
    ui::View::animate(
        StandardAnimationDuration,
        [weak] {
            if (auto self = weak.lock())
                self->view()->layoutIfNeeded();
        },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
                self->menuAnimating_ = false;
        });
}

void HomeViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    if (isCompact() && !menuAnimating_) {
        auto position = menuPosition.lock();
        auto width = menuWidth.lock();
        if (position && width)
            position->setConstant(menuPresent_ ? 0 : -width->constant());
    }
    if (auto equalsHeight = supportButtonEqualsHeightConstraint.lock())
        equalsHeight->setActive(true);
    if (auto constantHeight = supportButtonConstantHeightConstraint.lock())
        constantHeight->setActive(false);
    // A constraint changed during this pass takes effect in the same pass, as
    // the platform's layout engine would resolve it.
    if (auto loaded = viewIfLoaded(); loaded && loaded->needsLayout())
        loaded->layoutIfNeeded();
}

void HomeViewController::traitCollectionDidChange(const ui::TraitCollection&)
{
    auto loaded = viewIfLoaded();
    if (loaded && loaded->traitCollection().horizontalSizeClass == ui::SizeClass::Regular)
        removeGreyOut();
}

}  // namespace orvanta
