#pragma once

namespace ui {
struct StoryboardDefinition;
}

namespace orvanta {

// The home screen's scenes in the main storyboard: the home screen itself (the
// initial scene), with its side menu, and the panel container it embeds. The
// container's panel segues "explore", "recent" and "create" lead to the scenes
// of those names, which the panels' own scenes add to the same storyboard.
class HomeScenes {
public:
    static constexpr const char* HomeScene = "home";
    static constexpr const char* PanelSwitcherScene = "homePanelSwitcher";
    static constexpr double MenuWidth = 280;

    static void addTo(ui::StoryboardDefinition& storyboard);
};

}  // namespace orvanta
