/*
 * Resolves an image name to a PNG in the main bundle and caches each image that loads in a
 * process-wide map keyed by the exact name given. Names that fail to load are not cached, so they
 * are looked up again on every call. clearImageCache empties the map.
 */
#include "platform/ui/ImageNamed.h"

#include "platform/base/Bundle.h"
#include "platform/base/Image.h"

#include <map>

namespace ui {

namespace {

std::map<std::string, std::shared_ptr<platform::Image>>& cache()
{
    static std::map<std::string, std::shared_ptr<platform::Image>> c;
    return c;
}

std::shared_ptr<platform::Image> load(const std::string& name)
{
    auto& bundle = platform::Bundle::mainBundle();
    auto dot = name.rfind('.');
    // A dot only marks an extension when no slash follows it, so "icons.v1/close" falls through to
    // the plain-name lookup below.
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        auto path = bundle.pathForResource(name.substr(0, dot), name.substr(dot + 1));
        double scale = dot >= 3 && name.compare(dot - 3, 3, "@2x") == 0 ? 2.0 : 1.0;
        return path ? platform::Image::fromPngFile(*path, scale) : nullptr;
    }
    if (auto path = bundle.pathForResource(name + "@2x", "png"))
        return platform::Image::fromPngFile(*path, 2.0);
    if (auto path = bundle.pathForResource(name, "png"))
        return platform::Image::fromPngFile(*path, 1.0);
    return nullptr;
}

}  // namespace

std::shared_ptr<platform::Image> imageNamed(const std::string& name)
{
    auto& c = cache();
    if (auto it = c.find(name); it != c.end())
        return it->second;
    auto image = load(name);
    if (image)
        c[name] = image;
    return image;
}

void clearImageCache()
{
    cache().clear();
}

}  // namespace ui
