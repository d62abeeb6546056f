#pragma once

#include <memory>

namespace platform {
class Image;
}

namespace vexo {

// An image the platform can store as PNG: a whole RGBA buffer, a usable scale,
// at most MaxSide pixels a side (larger ones are scaled down, keeping their
// aspect). Nothing for an image without pixels.
std::shared_ptr<platform::Image> TULKsanitizedImage(const std::shared_ptr<const platform::Image>& image);

inline constexpr int TULKsanitizedImageMaxSide = 4096;

}  // namespace vexo
