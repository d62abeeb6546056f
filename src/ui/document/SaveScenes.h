#pragma once

namespace ui {
struct StoryboardDefinition;
}

namespace orvanta {

// The save dialog's scene "save" and the file browser's scenes it embeds. A
// storyboard that has the browser's scenes already keeps its own.
class SaveScenes {
public:
    static void addTo(ui::StoryboardDefinition& storyboard);
};

}  // namespace orvanta
