#include "platform/ui/ReusableCell.h"

namespace ui {

ReusableCell::ReusableCell() = default;

std::shared_ptr<View> ReusableCell::contentView()
{
    ensureContentView();
    return contentView_;
}

void ReusableCell::ensureContentView()
{
    if (contentView_)
        return;
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleSize);
    insertSubviewAtIndex(contentView_, 0);
}

void ReusableCell::setSelected(bool selected, bool)
{
    selected_ = selected;
}

void ReusableCell::prepareForReuse()
{
    selected_ = false;
    highlighted_ = false;
}

}  // namespace ui
