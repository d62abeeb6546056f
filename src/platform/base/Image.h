#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A bitmap of straight (not premultiplied) RGBA pixels, four bytes a pixel,
// rows top to bottom with no padding. `scale` is how many pixels make one point.
class Image {
public:
    Image() = default;
    Image(int width, int height, double scale = 1.0);
    Image(int width, int height, std::vector<std::uint8_t> rgba, double scale = 1.0);

    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Size in points.
    double pointWidth() const { return width_ / scale_; }
    double pointHeight() const { return height_ / scale_; }

    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    // Writing access drops the drawing copy.
    std::vector<std::uint8_t>& rgba()
    {
        drawingCopy_.reset();
        return rgba_;
    }

    // The pixels in a drawing system's own form, kept with the image so that
    // an image drawn many times is converted once; opaque to the image.
    const std::shared_ptr<const void>& drawingCopy() const { return drawingCopy_; }
    void setDrawingCopy(std::shared_ptr<const void> copy) const { drawingCopy_ = std::move(copy); }

    std::uint32_t pixel(int x, int y) const;  // 0xRRGGBBAA
    void setPixel(int x, int y, std::uint32_t rrggbbaa);

    std::optional<std::vector<std::uint8_t>> pngData() const;
    // Nothing for data that is not a whole, valid PNG.
    static std::shared_ptr<Image> fromPngData(const std::vector<std::uint8_t>& data, double scale = 1.0);
    static std::shared_ptr<Image> fromPngFile(const std::string& path, double scale = 1.0);

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    std::vector<std::uint8_t> rgba_;
    mutable std::shared_ptr<const void> drawingCopy_;
};

}  // namespace platform
