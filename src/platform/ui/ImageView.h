/*
 * Declares a view that stores an image with two drawing settings, how the image fits the bounds
 * and whether it is drawn as-is or tinted. Its setters only store values, and both constructors
 * turn user interaction off.
 */
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {
class Image;
}

namespace ui {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };
// Template images are drawn in the view's tint colour.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class ImageView : public View {
public:
    ImageView() { setUserInteractionEnabled(false); }
    // The image pointer is shared, so every holder of it sees the same image object.
    explicit ImageView(std::shared_ptr<platform::Image> image) : image_(std::move(image)) { setUserInteractionEnabled(false); }
    std::string className() const override { return "ImageView"; }

    std::shared_ptr<platform::Image> image() const { return image_; }
    void setImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    ImageRenderingMode renderingMode() const { return renderingMode_; }
    void setRenderingMode(ImageRenderingMode mode) { renderingMode_ = mode; }

private:
    std::shared_ptr<platform::Image> image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
};

}  // namespace ui
