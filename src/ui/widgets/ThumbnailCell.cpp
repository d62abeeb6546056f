#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Path.h"
#include "platform/ui/Color.h"

namespace orvanta {

ui::AttributedString ThumbnailCell::grayExtension(const std::string& fileName)
{
    ui::AttributedString text;
    auto extension = platform::Path::pathExtension(fileName);
    if (extension.empty()) {
        text.append(fileName);
        return text;
    }
    text.append(platform::Path::deletingPathExtension(fileName));
    text.append("." + extension, ui::Color::lightGrayColor());
    return text;
}

}  // namespace orvanta
