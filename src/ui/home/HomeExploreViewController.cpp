#include "ui/home/HomeExploreViewController.h"

#include "ui/browser/DeviceFilesViewController.h"
#include "ui/document/PreviewViewController.h"
#include "ui/home/ExploreScenes.h"
#include "ui/home/HomeMenuControl.h"
#include "ui/home/HomePanelStyle.h"
#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/TwoImageButton.h"
#include "ui/widgets/AnimationController.h"

#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace orvanta {

namespace {

std::shared_ptr<ui::ViewController> documentPreview(const std::shared_ptr<vexo::VEXODocSession>& session)
{
    return PreviewViewController::viewControllerForSession(session);
}

HomeExploreViewController::PreviewMaker& previewMaker()
{
    static HomeExploreViewController::PreviewMaker maker = documentPreview;
    return maker;
}

constexpr int SortFieldCount = 4;

}  // namespace

void HomeExploreViewController::setPreviewMaker(PreviewMaker maker)
{
    previewMaker() = maker ? std::move(maker) : PreviewMaker(documentPreview);
}

std::shared_ptr<ui::ViewController> HomeExploreViewController::previewForSession(
    const std::shared_ptr<vexo::VEXODocSession>& session)
{
    return previewMaker()(session);
}

void HomeExploreViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (auto heading = deviceFilesButton())
        heading->setSelected(true);
    if (auto browser = deviceFileViewController()) {
        auto stored = platform::UserDefaults::standardUserDefaults().integerForKey(SortOrderKey);
        browser->setSortOrder(static_cast<int>(stored));
    }
    updateSortOrderMenu();
}

void HomeExploreViewController::viewWillLayoutSubviews()
{
    // A panel made while the window already has its size never hears of a
    // change, so the first layout sets the frame as well.
    applySizeClass();
}

void HomeExploreViewController::traitCollectionDidChange(const ui::TraitCollection& previous)
{
    ui::ViewController::traitCollectionDidChange(previous);
    applySizeClass();
}

void HomeExploreViewController::applySizeClass()
{
    auto frame = filesView();
    if (!frame)
        return;
    bool compact = traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
    frame->layer().setCornerRadius(compact ? 0 : HomePanelCornerRadius);
    frame->layer().setBorderWidth(compact ? 0 : HomePanelBorderWidth);
}

void HomeExploreViewController::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    if (segue.identifier() != EmbedSegue)
        return;
    auto browser = std::dynamic_pointer_cast<DeviceFilesViewController>(segue.destinationViewController());
    deviceFileViewController_ = browser;
    if (browser)
        browser->setDelegate(selfAs<HomeExploreViewController>());
}

void HomeExploreViewController::searchIconWasTapped(ui::Button&)
{
    if (auto field = searchField())
        field->becomeFirstResponder();
}

void HomeExploreViewController::searchTermChanged(ui::TextField& sender)
{
    if (auto browser = deviceFileViewController())
        browser->setFilter(sender.text());
}

bool HomeExploreViewController::textFieldShouldReturn(ui::TextField& textField)
{
    textField.resignFirstResponder();
    return true;
}

void HomeExploreViewController::toggleSortOrder()
{
    auto position = sortOrderPosition();
    if (!position)
        return;
    // Exactly closed opens; anything else, a half-open menu included, closes.
    if (position->constant() == SortOrderClosedPosition)
        openSortOrder();
    else
        closeSortOrder();
}

void HomeExploreViewController::sortOrderSwipedLeft(ui::GestureRecognizer&)
{
    openSortOrder();
}

void HomeExploreViewController::sortOrderSwipedRight(ui::GestureRecognizer&)
{
    closeSortOrder();
}

void HomeExploreViewController::openSortOrder()
{
    slideSortOrder(ExploreScenes::SortMenuWidth);
}

void HomeExploreViewController::closeSortOrder()
{
    slideSortOrder(SortOrderClosedPosition);
}

bool HomeExploreViewController::accessibilityPerformEscape()
{
    auto position = sortOrderPosition();
    if (!position || position->constant() == SortOrderClosedPosition)
        return false;
    closeSortOrder();
    return true;
}

void HomeExploreViewController::slideSortOrder(double position)
{
    auto constraint = sortOrderPosition();
    auto root = viewIfLoaded();
    if (!constraint || !root)
        return;
    constraint->setConstant(position);
    ui::Animation::animate(StandardAnimationDuration, [root] { root->layoutIfNeeded(); });
}

std::shared_ptr<TwoImageButton> HomeExploreViewController::sortButton(int field) const
{
    switch (field) {
    case 0: return nameOrderButton();
    case 1: return dateOrderButton();
    case 2: return typeOrderButton();
    case 3: return sizeOrderButton();
    default: return nullptr;
    }
}

void HomeExploreViewController::updateSortOrderMenu()
{
    auto browser = deviceFileViewController();
    int order = browser ? browser->sortOrder() : 0;
    platform::UserDefaults::standardUserDefaults().setInteger(order, SortOrderKey);
    for (int field = 0; field < SortFieldCount; ++field) {
        if (auto button = sortButton(field))
            button->setSelected(false);
    }
    if (order < 0 || order >= 2 * SortFieldCount)
        return;
    if (auto button = sortButton(order / 2)) {
        button->setSelected(true);
        button->setOtherState(order % 2 == 1);
    }
}

void HomeExploreViewController::sortOrderWasTapped(int field)
{
    auto button = sortButton(field);
    auto browser = deviceFileViewController();
    if (!button || !browser)
        return;
    // The current field flips its direction; another field takes the
    // direction its button showed last.
    bool descending = button->isSelected() ? !button->otherState() : button->otherState();
    browser->setSortOrder(field * 2 + (descending ? 1 : 0));
    updateSortOrderMenu();
}

void HomeExploreViewController::nameOrderWasTapped(ui::Button&)
{
    sortOrderWasTapped(0);
}

void HomeExploreViewController::dataOrderWasTapped(ui::Button&)
{
    sortOrderWasTapped(1);
}

void HomeExploreViewController::typeOrderWasTapped(ui::Button&)
{
    sortOrderWasTapped(2);
}

void HomeExploreViewController::sizeOrderWasTapped(ui::Button&)
{
    sortOrderWasTapped(3);
}

void HomeExploreViewController::menuButtonWasTapped(ui::Button&)
{
    if (auto control = menuControl())
        control->menuIn();
}

void HomeExploreViewController::didFindFiles(bool) {}

void HomeExploreViewController::didChangeFolder(const AppFileRef&) {}

void HomeExploreViewController::didSelectFile(const AppFileRef& file)
{
    auto record = FileDatabase::sharedFileDatabase()->stateForPath(file);
    if (!record)
        return;
    auto settings = DocumentSettingsFactory::defaultDocumentSettings();
    // The completion keeps the panel alive until the session is ready; the
    // preview is dropped if the user has moved to another panel meanwhile.
    record->createSessionOnComplete(settings,
        [self = selfAs<HomeExploreViewController>()](std::shared_ptr<vexo::VEXODocSession> session) {
            auto container = self->switcher();
            if (!session || !container || !container->showsPanel(*self))
                return;
            if (auto preview = previewForSession(session))
                container->requestChild(preview);
        });
}

}  // namespace orvanta
