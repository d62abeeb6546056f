#include "ui/document/ActivityViewController.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Nib.h"

namespace orvanta {

namespace {

constexpr double Side = 400;
constexpr double SpinnerSide = 40;

// A dimmed root with the spinner in its middle.
std::shared_ptr<ui::View> loadNib(ui::ViewController* owner)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Side, Side });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setBackgroundColor(ui::Color::white(0, 0.3));
    root->setAccessibilityIdentifier("activityOverlay");

    auto spinner = std::make_shared<ui::ActivityIndicatorView>();
    spinner->setFrame({ (Side - SpinnerSide) / 2, (Side - SpinnerSide) / 2, SpinnerSide, SpinnerSide });
    spinner->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin
        | ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    spinner->setStyle(ui::ActivityIndicatorStyle::Large);
    spinner->setColor(ui::Color::whiteColor());
    spinner->setAccessibilityIdentifier("activityIndicator");
    root->addSubview(spinner);

    if (auto* controller = static_cast<ActivityViewController*>(owner))
        controller->setActivityIndicator(spinner);
    return root;
}

}  // namespace

void ActivityViewController::registerNib()
{
    if (!ui::Nib::isRegistered(NibName))
        ui::Nib::registerNib(NibName, loadNib);
}

ActivityViewController::ActivityViewController()
    : ui::ViewController(NibName)
{
    registerNib();
}

std::shared_ptr<ActivityViewController> ActivityViewController::newActivityIndicator()
{
    return std::make_shared<ActivityViewController>();
}

void ActivityViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (auto spinner = activityIndicator())
        spinner->startAnimating();
}

}  // namespace orvanta
