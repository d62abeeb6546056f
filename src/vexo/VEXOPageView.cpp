#include "vexo/VEXOPageView.h"

#include "vexo/VEXODoc.h"

#include "platform/base/Image.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace vexo {

VEXOPageView::VEXOPageView()
    : imageView_(std::make_shared<ui::ImageView>())
{
    imageView_->setBackgroundColor(ui::Color::whiteColor());
}

void VEXOPageView::setPageImage(std::int64_t page, std::shared_ptr<platform::Image> image)
{
    page_ = page;
    imageView_->setImage(std::move(image));
    setNeedsLayout();
}

std::shared_ptr<platform::Image> VEXOPageView::pageImage() const
{
    return imageView_->image();
}

bool VEXOPageView::handleDrag(ui::Point from, ui::Point to)
{
    if (!dragHandler_)
        return false;
    dragHandler_(from, to);
    return true;
}

void VEXOPageView::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    page_ = -1;
    imageView_->setImage(nullptr);
}

void VEXOPageView::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto content = contentView();
    if (imageView_->superview() != content)
        content->addSubview(imageView_);
    auto bounds = content->bounds();
    double aspect = bounds.height() > 0 ? bounds.width() / bounds.height() : 1;
    if (doc_ && page_ >= 0) {
        auto size = doc_->getPage(page_, nullptr).size;
        if (size.width > 0 && size.height > 0)
            aspect = std::clamp(size.width / size.height, 1 / maxAspect_, maxAspect_);
    }
    double width = std::min(bounds.width(), bounds.height() * aspect);
    double height = aspect > 0 ? width / aspect : 0;
    imageView_->setFrame(ui::Rect((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height));
}

}  // namespace vexo
