#pragma once

namespace ui {
struct StoryboardDefinition;
}

namespace orvanta {

// The Explore panel's scene "explore" in the main storyboard, with its segue
// "embed" to the file browser. Add it, and the browser's scenes, before the
// home screen's scenes so that the home screen finds the real panel.
class ExploreScenes {
public:
    static constexpr const char* ExploreScene = "explore";
    // The sort menu's closed tab plus its four buttons.
    static constexpr double SortMenuWidth = 24 + 4 * 44 + 8;
    // Between the sort menu and the right border of the frame around the browser.
    static constexpr double SortMenuInset = 8;

    static void addTo(ui::StoryboardDefinition& storyboard);
};

}  // namespace orvanta
