/*
 * Holds a bitmap as packed RGBA bytes, four per pixel, row after row, with a width, height and
 * scale that the constructors clamp to non-negative sides and a positive scale. Pixels are read
 * and written as one 32-bit value with red in the top byte, and every write discards drawingCopy_.
 * PNG bytes come in through fromPngFile, which reads the whole file and hands it to fromPngData,
 * and go out through pngData; both use libpng's simplified in-memory API.
 */
#include "platform/base/Image.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace platform {

// A zero or negative side gives an empty image, and a scale of 0 or less becomes 1.0.
Image::Image(int width, int height, double scale)
    : width_(width > 0 ? width : 0)
    , height_(height > 0 ? height : 0)
    , scale_(scale > 0 ? scale : 1.0)
    , rgba_(std::size_t(width_) * std::size_t(height_) * 4, 0)
{
}

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, double scale)
    : width_(width > 0 ? width : 0)
    , height_(height > 0 ? height : 0)
    , scale_(scale > 0 ? scale : 1.0)
    , rgba_(std::move(rgba))
{
    // The buffer is cut, or padded with transparent black, to exactly width*height*4 bytes, so
    // that indexing never runs past it; for example, a 2x2 image keeps 16 bytes.
    rgba_.resize(std::size_t(width_) * std::size_t(height_) * 4, 0);
}

std::uint32_t Image::pixel(int x, int y) const
{
    // A read outside the image answers 0, which is transparent black.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const std::uint8_t* p = &rgba_[(std::size_t(y) * width_ + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void Image::setPixel(int x, int y, std::uint32_t rrggbbaa)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // Cleared on each write so that it never outlasts the pixels it was made from.
    drawingCopy_.reset();
    std::uint8_t* p = &rgba_[(std::size_t(y) * width_ + x) * 4];
    p[0] = std::uint8_t(rrggbbaa >> 24);
    p[1] = std::uint8_t(rrggbbaa >> 16);
    p[2] = std::uint8_t(rrggbbaa >> 8);
    p[3] = std::uint8_t(rrggbbaa);
}

std::optional<std::vector<std::uint8_t>> Image::pngData() const
{
    if (isEmpty())
        return std::nullopt;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width_);
    image.height = png_uint_32(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this first pass only reports the encoded size; the second pass writes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba_.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba_.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // After the second pass, size holds the number of bytes actually written.
    out.resize(size);
    return out;
}

std::shared_ptr<Image> Image::fromPngData(const std::vector<std::uint8_t>& data, double scale)
{
    if (data.empty())
        return nullptr;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return nullptr;
    // Setting the format after the header is read asks libpng to convert any source format to
    // 8-bit RGBA when it finishes.
    image.format = PNG_FORMAT_RGBA;
    // Refuse sizes no screen or thumbnail needs, so hostile headers cannot ask
    // for gigabytes.
    constexpr png_uint_32 maxSide = 1 << 14;
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide) {
        png_image_free(&image);
        return nullptr;
    }
    // With RGBA and the side limit, this is at most 16384*16384*4 bytes (1 GiB); a 100x50 image
    // takes 20000 bytes.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_shared<Image>(int(image.width), int(image.height), std::move(pixels), scale);
}

std::shared_ptr<Image> Image::fromPngFile(const std::string& path, double scale)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // An empty file yields no image, because fromPngData refuses empty data.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromPngData(data, scale);
}

}  // namespace platform
