#pragma once

#include <memory>
#include <string>

namespace ui {
class View;
class ViewController;
}

namespace vexo {

// What the document screen hands a sending handler: the file it prepared in the
// library's temporary folder, the name to show for it, the button the user
// tapped (the anchor) and the controller to present from.
struct TULKHandlerInfo {
    std::string path;
    std::string filename;
    std::shared_ptr<ui::View> button;
    std::shared_ptr<ui::ViewController> presentingVc;
};

}  // namespace vexo
