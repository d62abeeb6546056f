#pragma once

#include <memory>
#include <string>

namespace platform {
class Image;
}

namespace ui {

// The bundle's image resource "<name>@2x.png" (scale 2) or else "<name>.png";
// a name with an extension is taken as it is. Loaded images are cached by
// name. Null when there is no such image.
std::shared_ptr<platform::Image> imageNamed(const std::string& name);
void clearImageCache();

}  // namespace ui
