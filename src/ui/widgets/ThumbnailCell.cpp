/*
 * Builds the document grid cell in code and keeps its layout current. fromPrototype creates the
 * frame, thumbnail, type icon and name label and pins them with constraints. It keeps the
 * constraints that vary in caption_, and the thumbnail's size constraints in the public outlets.
 * On each layout pass, layoutCaption switches those constants between the normal and small
 * captions by cell width. The base layout then runs, and updateThumbSize sizes the thumbnail to
 * fit the frame at the image's aspect ratio. setThumbImage and setFileName change the content and
 * ask for layout, so the sizes follow.
 */
#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Image.h"
#include "platform/base/Path.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextMetrics.h"
#include "vexo/TULKDocTypeDetail.h"

#include <algorithm>
#include <sstream>

namespace orvanta {

namespace {

using ui::LayoutAttribute;
using ui::LayoutConstraint;

constexpr double PrototypeSide = 214;
constexpr double IconSide = 20;
constexpr double IconGap = 6;
// In small cells: a narrower edge, a smaller icon and font, and a caption of
// two lines.
constexpr double SmallPadding = 4;
constexpr double SmallIconSide = 12;
constexpr double SmallIconGap = 2;
// The name may run closer to the cell's edge than the frame does.
constexpr double SmallTrailing = 2;
constexpr double SmallCaptionHeight = 30;
constexpr double SmallFontSize = 11;
constexpr double SmallestFontSize = 9;
const ui::Color EmptyFrameColor = ui::Color::white(0.95);

// Ties one attribute of view to the same attribute of superview, offset by constant. Negative
// constants on Trailing and Bottom pull the view inward. The constraint is added to superview and
// returned so that callers can change it later.
std::shared_ptr<LayoutConstraint> pin(const std::shared_ptr<ui::View>& view, LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& superview, double constant)
{
    auto c = LayoutConstraint::make(view, attribute, superview, attribute, 1, constant);
    superview->addConstraint(c);
    return c;
}

// A size constraint kept by the superview, which is the view that places the
// item, so that changing it lays the superview out again.
std::shared_ptr<LayoutConstraint> size(const std::shared_ptr<ui::View>& view, LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& superview, double value)
{
    // With no second item, the constraint fixes the width or height at value.
    auto c = LayoutConstraint::make(view, attribute, nullptr, LayoutAttribute::NotAnAttribute, 1, value);
    superview->addConstraint(c);
    return c;
}

}  // namespace

ui::AttributedString ThumbnailCell::grayExtension(const std::string& fileName)
{
    ui::AttributedString text;
    auto extension = platform::Path::pathExtension(fileName);
    // A name without an extension becomes one plain run. "Report.docx" becomes "Report" followed
    // by ".docx" in the secondary colour.
    if (extension.empty()) {
        text.append(fileName);
        return text;
    }
    text.append(platform::Path::deletingPathExtension(fileName));
    text.append("." + extension, ui::Color::secondaryLabelColor());
    return text;
}

std::shared_ptr<ThumbnailCell> ThumbnailCell::fromPrototype()
{
    auto cell = std::make_shared<ThumbnailCell>();
    // The cell starts 214 points square, but the constraints below depend only on the content
    // view's edges, so they hold at any size.
    cell->setFrame({ 0, 0, PrototypeSide, PrototypeSide });
    auto content = cell->contentView();

    auto frame = std::make_shared<ui::View>();
    frame->setAccessibilityIdentifier("frameView");
    frame->setBackgroundColor(EmptyFrameColor);
    frame->layer().setCornerRadius(6);
    frame->setUserInteractionEnabled(false);
    content->addSubview(frame);
    pin(frame, LayoutAttribute::Leading, content, Padding);
    pin(frame, LayoutAttribute::Trailing, content, -Padding);
    pin(frame, LayoutAttribute::Top, content, Padding);
    // The frame stops above the caption row: with Padding 10 and CaptionHeight 26, its bottom sits
    // 36 points above the content's bottom.
    cell->caption_.frameBottom = pin(frame, LayoutAttribute::Bottom, content, -(Padding + CaptionHeight));

    auto thumb = std::make_shared<ui::ImageView>();
    thumb->setAccessibilityIdentifier("thumbImageView");
    thumb->setBackgroundColor(ui::Color::whiteColor());
    thumb->layer().setBorderWidth(1);
    thumb->layer().setBorderColor(ui::Color::white(0.82));
    frame->addSubview(thumb);
    pin(thumb, LayoutAttribute::CenterX, frame, 0);
    pin(thumb, LayoutAttribute::CenterY, frame, 0);
    // The thumbnail is centred in the frame with zero width and height until updateThumbSize sets
    // them from the image.
    auto width = size(thumb, LayoutAttribute::Width, frame, 0);
    auto height = size(thumb, LayoutAttribute::Height, frame, 0);

    auto icon = std::make_shared<ui::ImageView>();
    icon->setAccessibilityIdentifier("docTypeView");
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(icon);
    cell->caption_.iconLeading = pin(icon, LayoutAttribute::Leading, content, Padding);
    // Centres the icon vertically in the caption row: -(10 + (26 - 20) / 2) = -13 from the
    // content's bottom.
    cell->caption_.iconBottom = pin(icon, LayoutAttribute::Bottom, content, -(Padding + (CaptionHeight - IconSide) / 2));
    cell->caption_.iconWidth = size(icon, LayoutAttribute::Width, content, IconSide);
    cell->caption_.iconHeight = size(icon, LayoutAttribute::Height, content, IconSide);

    auto label = std::make_shared<ui::Label>();
    label->setAccessibilityIdentifier("labelView");
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(ui::Color::rgba(0.13, 0.16, 0.22));
    // A name too long for one line wraps onto a second rather than losing
    // the end that tells .doc from .docx.
    label->setNumberOfLines(2);
    content->addSubview(label);
    // The name starts after the icon and its gap: 10 + 20 + 6 = 36 points from the leading edge.
    cell->caption_.labelLeading = pin(label, LayoutAttribute::Leading, content, Padding + IconSide + IconGap);
    cell->caption_.labelTrailing = pin(label, LayoutAttribute::Trailing, content, -Padding);
    pin(label, LayoutAttribute::Bottom, content, -Padding);
    cell->caption_.labelHeight = size(label, LayoutAttribute::Height, content, CaptionHeight);

    cell->labelView = label;
    cell->docTypeView = icon;
    cell->thumbImageView = thumb;
    cell->frameView = frame;
    cell->thumbImageWidth = width;
    cell->thumnImageHeight = height;
    return cell;
}

void ThumbnailCell::setDocType(int docType)
{
    docType_ = docType;
    // The type number is stored even if the icon view is gone; the icon name comes from
    // TULKDocTypeDetail.
    if (auto icon = docTypeView.lock())
        icon->setImage(ui::imageNamed(vexo::TULKDocTypeDetail::docTypeIcon(docType)));
}

std::shared_ptr<platform::Image> ThumbnailCell::thumbImage() const
{
    auto thumb = thumbImageView.lock();
    return thumb ? thumb->image() : nullptr;
}

void ThumbnailCell::setThumbImage(std::shared_ptr<platform::Image> image)
{
    if (auto thumb = thumbImageView.lock()) {
        thumb->setImage(std::move(image));
        // Without a thumbnail the frame shows as an empty box instead of a
        // blank page; with one, the page alone stands in the cell.
        bool empty = !thumb->image();
        thumb->setHidden(empty);
        if (auto frame = frameView.lock())
            frame->setBackgroundColor(empty ? std::optional(EmptyFrameColor) : std::nullopt);
    }
    // Laying out at once runs updateThumbSize with the new image instead of waiting for the next
    // pass.
    setNeedsLayout();
    layoutIfNeeded();
}

std::string ThumbnailCell::fileName() const
{
    auto label = labelView.lock();
    return label ? label->text() : std::string();
}

void ThumbnailCell::setFileName(const std::string& name)
{
    if (auto label = labelView.lock())
        label->setAttributedText(grayExtension(name));
    // Accessibility gets the plain name, while the label shows the styled one.
    setAccessibilityLabel(name);
    // The font of a small cell follows the name.
    setNeedsLayout();
}

void ThumbnailCell::layoutSubviews()
{
    // The caption constants are set before the base layout so that the pass uses them.
    // updateThumbSize comes after it, because it reads the frame's resolved size. A cell 150 wide
    // is below 160 and gets the small caption.
    layoutCaption(bounds().width() < SmallCellWidth);
    ui::CollectionViewCell::layoutSubviews();
    updateThumbSize();
}

void ThumbnailCell::layoutCaption(bool small)
{
    // Small cells use padding 4, icon 12 and caption 30; others use 10, 20 and 26. The frame's
    // bottom keeps the full Padding either way, for example -(10 + 30) = -40 in a small cell.
    double padding = small ? SmallPadding : Padding;
    double icon = small ? SmallIconSide : IconSide;
    double caption = small ? SmallCaptionHeight : CaptionHeight;
    // Only constants that differ are written, so a pass that changes nothing leaves the
    // constraints untouched.
    auto set = [](const std::weak_ptr<LayoutConstraint>& weak, double constant) {
        if (auto c = weak.lock(); c && c->constant() != constant)
            c->setConstant(constant);
    };
    set(caption_.frameBottom, -(Padding + caption));
    // The type icon stands beside the name, never over the thumbnail (a wide
    // slide's page fills the frame's whole width).
    double gap = small ? SmallIconGap : IconGap;
    set(caption_.iconLeading, padding);
    set(caption_.iconBottom, -(Padding + (caption - icon) / 2));
    set(caption_.iconWidth, icon);
    set(caption_.iconHeight, icon);
    set(caption_.labelLeading, padding + icon + gap);
    set(caption_.labelTrailing, small ? -SmallTrailing : -padding);
    set(caption_.labelHeight, caption);
    auto label = labelView.lock();
    if (!label)
        return;
    // Normal cells always return to 14 points, undoing a smaller font left over from a narrower
    // size.
    if (!small) {
        label->setFont(ui::Font::systemFont(14));
        return;
    }
    // A smaller font where the name's longest word would not fit a line.
    double width = bounds().width() - padding - SmallTrailing - icon - gap;
    // longest measures each space-separated word of the label's text in the given font and returns
    // the widest. The available width for a 150-wide cell is 150 - 4 - 2 - 12 - 2 = 130 points.
    auto longest = [&](const ui::Font& font) {
        double widest = 0;
        std::istringstream words(label->text());
        for (std::string word; words >> word;)
            widest = std::max(widest, ui::TextMetrics::advance(word, font));
        return widest;
    };
    // The size steps down from 11 by one point while the longest word overflows and stops at 9
    // even if it still does not fit, so the result is 11, 10 or 9.
    double size = SmallFontSize;
    while (size > SmallestFontSize && longest(ui::Font::systemFont(size)) > width)
        size -= 1;
    label->setFont(ui::Font::systemFont(size));
}

void ThumbnailCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    // Clearing the image also hides the thumbnail view and restores the empty frame colour for the
    // next item.
    setThumbImage(nullptr);
}

void ThumbnailCell::updateThumbSize()
{
    auto thumb = thumbImageView.lock();
    auto frame = frameView.lock();
    auto image = thumb ? thumb->image() : nullptr;
    // Without an image or a frame, the size constraints keep their last values.
    if (!image || !frame)
        return;
    // The frame's own place comes from its superview's layout, which runs
    // after this cell's: run it now so the frame's size is current.
    if (auto holder = frame->superview())
        holder->layoutIfNeeded();
    frame->layoutIfNeeded();
    double frameWidth = frame->frame().width();
    double frameHeight = frame->frame().height();
    // Zero or negative sides would make the ratios below divide by zero or turn negative, so the
    // sizes are left as they are.
    if (image->width() <= 0 || image->height() <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;
    // Compares aspect ratios: an image wider than the frame fills the frame's width, otherwise its
    // height. In a 194 by 168 frame (ratio 1.15), a 400 by 300 image (1.33) becomes 194 by 145.5,
    // and a 300 by 400 image (0.75) becomes 126 by 168.
    double i = double(image->width()) / image->height();
    double f = frameWidth / frameHeight;
    auto width = thumbImageWidth.lock();
    auto height = thumnImageHeight.lock();
    if (!width || !height)
        return;
    if (i > f) {
        width->setConstant(frameWidth);
        height->setConstant(frameWidth / i);
    } else {
        height->setConstant(frameHeight);
        width->setConstant(i * frameHeight);
    }
    // The new constants are applied now, so the thumbnail has its final size when this returns.
    frame->layoutIfNeeded();
}

}  // namespace orvanta
