#pragma once

namespace ui {
struct StoryboardDefinition;
}

namespace orvanta {

// The home screen's scenes in the main storyboard: the home screen itself (the
// initial scene), with its side menu, and the panel container it embeds. The
// container's panel segues "explore", "recent" and "create" lead to the scenes
// of those names in the same storyboard; a panel scene not added yet gets a
// placeholder panel, so add the real panels first.
class HomeScenes {
public:
    static constexpr const char* HomeScene = "home";
    static constexpr const char* PanelSwitcherScene = "homePanelSwitcher";
    static constexpr double MenuWidth = 280;

    static void addTo(ui::StoryboardDefinition& storyboard);
};

}  // namespace orvanta
