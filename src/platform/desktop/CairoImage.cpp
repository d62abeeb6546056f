#include "platform/desktop/CairoImage.h"

#include "platform/base/Image.h"

#include <cstdint>
#include <cstring>

namespace desktop {

bool CairoImage::isUsable(cairo_surface_t* surface)
{
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_data(surface);
}

CairoImage::Surface CairoImage::surfaceFromImage(const platform::Image& image)
{
    if (image.isEmpty())
        return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height()));
    cairo_surface_flush(surface.get());
    if (!isUsable(surface.get()))
        return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    const auto& rgba = image.rgba();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * image.width() + x) * 4];
            std::uint32_t a = p[3];
            std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

cairo_surface_t* CairoImage::cachedSurface(const platform::Image& image)
{
    struct Copy {
        Surface surface;
    };
    if (auto copy = std::static_pointer_cast<const Copy>(image.drawingCopy()))
        return copy->surface.get();
    auto surface = surfaceFromImage(image);
    if (!surface)
        return nullptr;
    auto copy = std::make_shared<Copy>(Copy { std::move(surface) });
    auto* result = copy->surface.get();
    image.setDrawingCopy(std::move(copy));
    return result;
}

platform::Image CairoImage::imageFromSurface(cairo_surface_t* surface, double scale)
{
    if (!surface)
        return {};
    cairo_surface_flush(surface);
    if (!isUsable(surface))
        return {};
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    platform::Image image(width, height, scale);
    auto& rgba = image.rgba();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t px = row[x];
            std::uint32_t a = px >> 24;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            auto unpremultiply = [a](std::uint32_t c) { return a ? static_cast<std::uint8_t>((c * 255 + a / 2) / a) : 0; };
            p[0] = unpremultiply((px >> 16) & 0xff);
            p[1] = unpremultiply((px >> 8) & 0xff);
            p[2] = unpremultiply(px & 0xff);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

}  // namespace desktop
