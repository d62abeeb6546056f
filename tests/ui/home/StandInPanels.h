#pragma once

#include "ui/home/HomeViewController.h"
#include "ui/home/Switchable.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardScene.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace orvanta::test {

// An empty home panel, for tests that exercise one real panel and need the
// others only to switch to.
class StandInPanel : public ui::ViewController, public Switchable {
public:
    std::shared_ptr<HomePanelSwitcher> switcher() const override { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<HomePanelSwitcher>& switcher) override { switcher_ = switcher; }

private:
    std::weak_ptr<HomePanelSwitcher> switcher_;
};

// Adds a stand-in for each home panel the storyboard does not have yet.
inline void addStandInPanels(ui::StoryboardDefinition& storyboard)
{
    for (const char* panel : { HomeViewController::ExploreSegue, HomeViewController::RecentSegue,
             HomeViewController::CreateSegue }) {
        ui::StoryboardScene scene;
        scene.makeController = [] { return std::make_shared<StandInPanel>(); };
        storyboard.scenes.emplace(panel, std::move(scene));
    }
}

}  // namespace orvanta::test
