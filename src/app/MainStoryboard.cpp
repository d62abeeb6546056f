#include "app/MainStoryboard.h"

#include "ui/browser/BrowserScenes.h"
#include "ui/document/PreviewViewController.h"
#include "ui/document/SaveScenes.h"
#include "ui/home/ExploreScenes.h"
#include "ui/home/HomeScenes.h"
#include "ui/home/RecentScenes.h"
#include "ui/support/SupportViewController.h"

#include "platform/ui/Storyboard.h"

namespace orvanta {

void MainStoryboard::registerStoryboards()
{
    SupportViewController::registerStoryboard();
    PreviewViewController::registerStoryboard();
    if (ui::Storyboard::isRegistered(Name))
        return;
    ui::StoryboardDefinition home;
    // The panels' own scenes go in before the home screen's, which fills in a
    // placeholder for any panel that is not there.
    BrowserScenes::addTo(home);
    ExploreScenes::addTo(home);
    SaveScenes::addTo(home);
    RecentScenes::addTo(home);
    HomeScenes::addTo(home);
    ui::Storyboard::registerStoryboard(Name, std::move(home));
}

}  // namespace orvanta
