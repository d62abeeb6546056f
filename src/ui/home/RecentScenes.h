#pragma once

#include <memory>

namespace ui {
struct StoryboardDefinition;
class View;
}  // namespace ui

namespace orvanta {

class HomeCreateViewController;
class HomeRecentViewController;

// The scenes of the Recent and Create panels, the destinations of the panel
// container's segues "recent" and "create". Add them before the home screen's
// scenes, which fill in placeholders for panels that are missing.
class RecentScenes {
public:
    static constexpr const char* RecentScene = "recent";
    static constexpr const char* CreateScene = "create";

    // Adds both scenes; a storyboard that has them already keeps its own.
    static void addTo(ui::StoryboardDefinition& storyboard);

    // The panels' views with their outlets connected, for scenes whose
    // controllers are subclasses of the panels.
    static std::shared_ptr<ui::View> loadRecentView(HomeRecentViewController& owner);
    static std::shared_ptr<ui::View> loadCreateView(HomeCreateViewController& owner);
};

}  // namespace orvanta
