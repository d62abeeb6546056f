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
    // What lies outside the page (a tile's far edge) is not drawn, and a page
    // off screen is skipped whole.
    setClipsToBounds(true);
}

void VEXOPageView::setTile(std::int64_t key, ui::Rect frame, std::shared_ptr<platform::Image> image)
{
    auto& tile = tiles_[key];
    if (!tile) {
        tile = std::make_shared<ui::ImageView>();
        contentView()->addSubview(tile);
    }
    tile->setFrame(frame);
    tile->setImage(std::move(image));
}

std::shared_ptr<platform::Image> VEXOPageView::tileImage(std::int64_t key) const
{
    auto found = tiles_.find(key);
    return found == tiles_.end() ? nullptr : found->second->image();
}

void VEXOPageView::keepTiles(const std::set<std::int64_t>& keys)
{
    for (auto tile = tiles_.begin(); tile != tiles_.end();) {
        if (keys.count(tile->first)) {
            ++tile;
            continue;
        }
        tile->second->removeFromSuperview();
        tile = tiles_.erase(tile);
    }
}

bool VEXOPageView::handleDoubleTap(ui::Point point)
{
    if (!clickHandler_)
        return false;
    clickHandler_(point, 2);
    return true;
}

bool VEXOPageView::handleTripleTap(ui::Point point)
{
    if (!clickHandler_)
        return false;
    clickHandler_(point, 3);
    return true;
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
    keepTiles({});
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
