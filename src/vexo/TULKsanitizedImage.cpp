/*
 * Turns any image into one with a full RGBA buffer, a positive finite scale and sides of at most
 * TULKsanitizedImageMaxSide pixels. A short buffer is padded with zeros. An oversized image is
 * shrunk by nearest-neighbour sampling. The scale is multiplied by the same factor, so the image's
 * size in points stays the same.
 */
#include "vexo/TULKsanitizedImage.h"

#include "platform/base/Image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vexo {

std::shared_ptr<platform::Image> TULKsanitizedImage(const std::shared_ptr<const platform::Image>& image)
{
    if (!image || image->isEmpty())
        return nullptr;
    int width = image->width();
    int height = image->height();
    double scale = image->scale();
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;

    // A buffer shorter than the size says is completed with transparent pixels.
    std::vector<std::uint8_t> source = image->rgba();
    // Also cuts off bytes past width × height × 4, so the buffer matches the size exactly.
    source.resize(static_cast<std::size_t>(width) * height * 4, 0);

    // Example: 8192×2048 gives shrink 4096/8192 = 0.5. The result is 4096×1024 with half the
    // scale, so it is the same size in points.
    double shrink = std::min(1.0, static_cast<double>(TULKsanitizedImageMaxSide) / std::max(width, height));
    if (shrink >= 1.0)
        return std::make_shared<platform::Image>(width, height, std::move(source), scale);

    int newWidth = std::max(1, static_cast<int>(width * shrink));
    int newHeight = std::max(1, static_cast<int>(height * shrink));
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(newWidth) * newHeight * 4);
    for (int y = 0; y < newHeight; ++y) {
        // Each target row takes the source row it maps back to, clamped so rounding never reads
        // past the last row.
        int sy = std::min(height - 1, static_cast<int>(y / shrink));
        for (int x = 0; x < newWidth; ++x) {
            int sx = std::min(width - 1, static_cast<int>(x / shrink));
            std::copy_n(&source[(static_cast<std::size_t>(sy) * width + sx) * 4], 4,
                &scaled[(static_cast<std::size_t>(y) * newWidth + x) * 4]);
        }
    }
    return std::make_shared<platform::Image>(newWidth, newHeight, std::move(scaled), scale * shrink);
}

}  // namespace vexo
