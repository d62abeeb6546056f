#pragma once

#include "platform/ui/SegueTemplate.h"

#include <functional>
#include <memory>

namespace ui {
struct StoryboardDefinition;
class View;
class ViewController;
}  // namespace ui

namespace orvanta {

// The file browser's scenes: the wrapper that clients embed and the table it
// embeds in turn. A storyboard whose screens embed the browser adds them.
class BrowserScenes {
public:
    static constexpr const char* BrowserScene = "deviceFiles";
    static constexpr const char* TableScene = "deviceFilesTable";

    // Adds both scenes; a storyboard that has them already keeps its own.
    static void addTo(ui::StoryboardDefinition& storyboard);

    // The segue "embed" that puts the browser into a client's container view
    // (the client's root view when none is given).
    static ui::SegueTemplate embedSegue(std::function<std::shared_ptr<ui::View>(ui::ViewController& source)> container = {});
};

}  // namespace orvanta
