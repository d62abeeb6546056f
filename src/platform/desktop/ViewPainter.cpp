/*
 * Paints the content of the toolkit's standard views with cairo, each within its own bounds
 * starting at the origin. drawContent picks one painter by the view's dynamic type, and
 * drawOverlay adds a text field's caret or a table cell's bottom separator. Text goes through
 * TextPainter and images through ImagePainter. A file-wide flag records whether an animating
 * spinner was drawn: resetMovingContent clears it, drawing a spinner sets it, and
 * drewMovingContent reports it, so the caller can tell whether the frame shows motion.
 */
#include "platform/desktop/ViewPainter.h"

#include "platform/base/Image.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/ImagePainter.h"
#include "platform/desktop/PathShapes.h"
#include "platform/desktop/PresentationPainter.h"
#include "platform/desktop/TextPainter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <cmath>
#include <numbers>

namespace desktop {

namespace {

constexpr double kFieldPadding = ui::TextField::kTextInset;
const ui::Color kPlaceholder = ui::Color::secondaryLabelColor();
const ui::Color kDisabled = ui::Color::white(0.6);
const ui::Color kCellSelection = ui::Color::white(0.85);
const ui::Color kSeparator = ui::Color::white(0.8);
// This flag is shared across draws and only resetMovingContent clears it, so it accumulates over
// every view drawn since the last reset.
bool movingContent = false;

// Coordinates are local: the view's size placed at the origin, regardless of where its frame sits.
ui::Rect localBounds(const ui::View& view)
{
    return {0, 0, view.frame().width(), view.frame().height()};
}

TextAlign textAlign(ui::TextAlignment alignment)
{
    switch (alignment) {
    case ui::TextAlignment::Center: return TextAlign::Center;
    case ui::TextAlignment::Right: return TextAlign::Right;
    default: return TextAlign::Left;
    }
}

void drawLabel(cairo_t* cr, ui::Label& label)
{
    auto font = label.font();
    // Alert titles are drawn semibold whatever the label's own weight.
    if (PresentationPainter::isAlertTitle(label))
        font.weight = ui::FontWeight::Semibold;
    // The label's line count becomes the maximum, so 0 lets the text wrap as far as the inset area
    // allows.
    TextStyle style{font, label.textColor(), textAlign(label.textAlignment()), VerticalAlign::Center,
        label.numberOfLines()};
    auto area = localBounds(label).insetBy(label.textInsets());
    if (label.attributedText())
        TextPainter::draw(cr, *label.attributedText(), area, style);
    else
        TextPainter::draw(cr, label.text(), area, style);
}

void drawButton(cairo_t* cr, ui::Button& button)
{
    auto bounds = localBounds(button);
    auto title = button.currentTitle().value_or("");
    auto font = button.titleFont();
    if (PresentationPainter::isEmphasisedAlertButton(button))
        font.weight = ui::FontWeight::Semibold;
    auto image = button.currentImage();
    // A highlighted button draws its colour at 40% of its alpha, so an opaque colour becomes 0.4.
    ui::Color color = button.isEnabled() ? button.currentTitleColor() : kDisabled;
    if (button.isHighlighted())
        color = color.withAlpha(color.alpha * 0.4);

    double imageWidth = 0;
    double imageHeight = 0;
    if (image && !image->isEmpty()) {
        // Images shrink to fit but never grow. A 40×40 image in a 30×20 button scales by min(1,
        // 0.75, 0.5) = 0.5, giving 20×20.
        double fit = std::min({1.0, bounds.width() / image->pointWidth(), bounds.height() / image->pointHeight()});
        imageWidth = image->pointWidth() * fit;
        imageHeight = image->pointHeight() * fit;
    }
    // The gap separates an image from a title only when both are present.
    double gap = imageWidth > 0 && !title.empty() ? 6 : 0;
    double inset = std::min(ui::Button::kContentPadding, bounds.width() / 4);
    double lineHeight = font.size * 1.3;
    // Counts the lines that fit after leaving 4 points: a 44-high button with 15-point type has
    // lineHeight 19.5 and holds 2.
    int lines = static_cast<int>((bounds.height() - 4) / lineHeight);
    if (imageWidth == 0 && lines >= 2 && !title.empty() && TextPainter::advance(title, font) > bounds.width() - 2 * inset) {
        // A title wider than its button wraps onto as many lines as the
        // button's height holds rather than losing its end.
        TextPainter::draw(cr, title, {inset, 0, bounds.width() - 2 * inset, bounds.height()},
            {font, color, TextAlign::Center, VerticalAlign::Center, lines});
        return;
    }
    // The title gives way to the image: its width is capped at what remains, so a long title is
    // ellipsized.
    double titleWidth = title.empty() ? 0 : std::min(TextPainter::advance(title, font),
        std::max(0.0, bounds.width() - imageWidth - gap));
    // Centres the image, gap and title as one group, with the title starting right after the
    // image.
    double x = (bounds.width() - imageWidth - gap - titleWidth) / 2;
    if (imageWidth > 0) {
        // A disabled button draws its image at half opacity.
        ImagePainter::draw(cr, *image, {x, (bounds.height() - imageHeight) / 2, imageWidth, imageHeight},
            ui::ContentMode::ScaleAspectFit, std::nullopt, button.isEnabled() ? 1.0 : 0.5);
    }
    if (!title.empty()) {
        TextPainter::draw(cr, title, {x + imageWidth + gap, 0, titleWidth + 1, bounds.height()},
            {font, color, TextAlign::Left, VerticalAlign::Center, 1});
    }
}

void drawImageView(cairo_t* cr, ui::ImageView& view)
{
    auto image = view.image();
    if (!image || image->isEmpty())
        return;
    std::optional<ui::Color> tint;
    // Only template rendering tints the image; other modes draw the image's own colours.
    if (view.renderingMode() == ui::ImageRenderingMode::AlwaysTemplate)
        tint = view.tintColor();
    ImagePainter::draw(cr, *image, localBounds(view), view.contentMode(), tint, 1.0);
}

// Wrapped text: each line in its row from the top, the selection marked row
// by row.
void drawWrappedText(cairo_t* cr, ui::TextField& field)
{
    auto bounds = localBounds(field);
    const auto& text = field.text();
    auto font = field.font();
    double lineHeight = field.lineHeight();
    double width = std::max(0.0, bounds.width() - 2 * kFieldPadding);
    auto range = field.selectedRange();
    auto tint = field.tintColor();
    auto color = field.isEnabled() ? field.textColor() : kDisabled;
    auto lines = field.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto line = lines[i];
        double top = kFieldPadding + static_cast<double>(i) * lineHeight;
        // Marks this row's part of the selection, only while editing; two [start, end) ranges
        // overlap when each starts before the other ends.
        if (field.isFirstResponder() && !range.isEmpty() && range.start < line.end && range.end > line.start) {
            auto from = std::max(range.start, line.start);
            auto to = std::min(range.end, line.end);
            // The highlight edges are the advances of this row's text up to each end, so they
            // follow proportional glyph widths.
            double x0 = TextPainter::advance(text.substr(line.start, from - line.start), font);
            double x1 = TextPainter::advance(text.substr(line.start, to - line.start), font);
            cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, 0.25);
            cairo_rectangle(cr, kFieldPadding + x0, top, x1 - x0, lineHeight);
            cairo_fill(cr);
        }
        // Each row is drawn as a single line in a rect that reaches one lineHeight past the text
        // width, so a row ellipsizes only once that margin is used up.
        TextPainter::draw(cr, text.substr(line.start, line.end - line.start),
            {kFieldPadding, top, width + lineHeight, lineHeight}, {font, color, TextAlign::Left, VerticalAlign::Center, 1});
    }
}

void drawTextField(cairo_t* cr, ui::TextField& field)
{
    auto bounds = localBounds(field);
    auto text = field.displayedText();
    auto font = field.font();
    // An empty field shows its placeholder, in the first row when the field wraps and otherwise
    // centred in the height between the paddings.
    if (text.empty()) {
        auto area = field.wrapsText()
            ? ui::Rect(kFieldPadding, kFieldPadding, bounds.width() - 2 * kFieldPadding, field.lineHeight())
            : bounds.insetBy({0, kFieldPadding, 0, kFieldPadding});
        TextPainter::draw(cr, field.placeholder(), area, {font, kPlaceholder, TextAlign::Left, VerticalAlign::Center, 1});
        return;
    }
    if (field.wrapsText()) {
        drawWrappedText(cr, field);
        return;
    }
    // While it is being edited the text scrolls under the field's edges with
    // the caret; otherwise it ends in an ellipsis.
    double x = kFieldPadding;
    double width = bounds.width() - 2 * kFieldPadding;
    cairo_save(cr);
    // While editing, the text is laid out at its full width plus 2 so it never ellipsizes, then
    // shifted left by the scroll and clipped to the padded interior.
    if (field.isFirstResponder()) {
        x -= field.textScroll();
        width = TextPainter::advance(text, font) + 2;
        cairo_rectangle(cr, kFieldPadding, 0, std::max(0.0, bounds.width() - 2 * kFieldPadding), bounds.height());
        cairo_clip(cr);
        auto range = field.selectedRange();
        if (!range.isEmpty()) {
            // Selection offsets are mapped into the displayed text before measuring, because that
            // is the string actually drawn.
            double from = TextPainter::advance(text.substr(0, field.displayedOffset(range.start)), font);
            double to = TextPainter::advance(text.substr(0, field.displayedOffset(range.end)), font);
            double height = std::min(bounds.height() - 4, font.size * 1.25);
            auto tint = field.tintColor();
            cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, 0.25);
            cairo_rectangle(cr, x + from, (bounds.height() - height) / 2, to - from, height);
            cairo_fill(cr);
        }
    }
    // The text is drawn inside the same save/restore as the clip, so the clip applies only while
    // editing.
    auto color = field.isEnabled() ? field.textColor() : kDisabled;
    TextPainter::draw(cr, text, {x, 0, width, bounds.height()}, {font, color, TextAlign::Left, VerticalAlign::Center, 1});
    cairo_restore(cr);
}

void drawCaret(cairo_t* cr, ui::TextField& field)
{
    // The caret is drawn over the content only while the field is first responder.
    if (!field.isFirstResponder())
        return;
    auto bounds = localBounds(field);
    auto at = field.caretPoint(field.caretOffset());
    // The caret may sit one point into the left padding but never past the right padding, so a
    // scrolled caret stays visible.
    double x = std::clamp(at.x, kFieldPadding - 1, bounds.width() - kFieldPadding);
    // For size 16 in a 30-high field, the height is min(26, 20) = 20 and a single-line caret's top
    // is 5. In wrapped text the caret is centred in its row at the caret's y.
    double height = std::min(bounds.height() - 4, field.font().size * 1.25);
    double top = field.wrapsText() ? at.y + (field.lineHeight() - height) / 2 : (bounds.height() - height) / 2;
    auto tint = field.tintColor();
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_rectangle(cr, x, top, 2, height);
    cairo_fill(cr);
}

void drawProgress(cairo_t* cr, ui::ProgressView& view)
{
    auto bounds = localBounds(view);
    // The track is at most 4 high and vertically centred, with a radius of half its height so its
    // ends are round.
    double height = std::min(bounds.height(), 4.0);
    ui::Rect track(0, (bounds.height() - height) / 2, bounds.width(), height);
    PathShapes::roundedRect(cr, track, height / 2);
    cairo_set_source_rgba(cr, 0.89, 0.89, 0.9, 1);
    cairo_fill(cr);
    // Progress is clamped to 0..1. Nothing beyond the track is drawn at 0, and a 200-wide bar at
    // 0.25 fills 50.
    double fraction = std::clamp(static_cast<double>(view.progress()), 0.0, 1.0);
    if (fraction <= 0)
        return;
    // The progress tint falls back to the view's tint colour.
    auto tint = view.progressTintColor().value_or(view.tintColor());
    PathShapes::roundedRect(cr, {track.x(), track.y(), track.width() * fraction, height}, height / 2);
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_fill(cr);
}

void drawSpinner(cairo_t* cr, ui::ActivityIndicatorView& view)
{
    constexpr int spokes = 12;
    constexpr double pi = std::numbers::pi;
    auto bounds = localBounds(view);
    double outer = view.style() == ui::ActivityIndicatorStyle::Large ? 18 : 10;
    // The radius is 18 for the large style and 10 otherwise, shrunk to half the smaller side, so a
    // 16×30 view gets 8.
    outer = std::min(outer, std::min(bounds.width(), bounds.height()) / 2);
    double inner = outer * 0.5;
    auto color = view.color().value_or(ui::Color::grayColor());
    // One turn a second; the lead spoke is the darkest.
    movingContent = movingContent || view.isAnimating();
    // The lead spoke steps twelve times per unit of the main queue's clock, so now = 2.5 gives 30
    // % 12 = 6. A stopped spinner keeps spoke 0 as the lead.
    int lead = view.isAnimating() ? static_cast<int>(platform::MainQueue::main().now() * spokes) % spokes : 0;
    cairo_save(cr);
    cairo_translate(cr, bounds.midX(), bounds.midY());
    cairo_set_line_width(cr, std::max(1.5, outer / 5));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < spokes; ++i) {
        // Spoke 0 points up, and because y grows downward the angles go clockwise.
        double angle = 2 * pi * i / spokes - pi / 2;
        // Age counts how many spokes behind the lead this one is, wrapping around. Alpha drops 7%
        // per step, so the spoke just past the lead (age 11) keeps 23%.
        int age = (lead - i + spokes) % spokes;
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * (1.0 - age * 0.07));
        cairo_move_to(cr, std::cos(angle) * inner, std::sin(angle) * inner);
        cairo_line_to(cr, std::cos(angle) * outer, std::sin(angle) * outer);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void drawCellState(cairo_t* cr, ui::ReusableCell& cell)
{
    // Selected and highlighted cells look the same: an opaque light grey over the whole cell.
    if (!cell.isSelected() && !cell.isHighlighted())
        return;
    auto bounds = localBounds(cell);
    cairo_rectangle(cr, 0, 0, bounds.width(), bounds.height());
    cairo_set_source_rgba(cr, kCellSelection.red, kCellSelection.green, kCellSelection.blue, 1);
    cairo_fill(cr);
}

}  // namespace

void ViewPainter::drawContent(cairo_t* cr, ui::View& view)
{
    // Casts are tried in this order and the first match wins, so a view of two of these types is
    // drawn only by the earlier painter.
    if (auto* label = dynamic_cast<ui::Label*>(&view))
        drawLabel(cr, *label);
    else if (auto* button = dynamic_cast<ui::Button*>(&view))
        drawButton(cr, *button);
    else if (auto* image = dynamic_cast<ui::ImageView*>(&view))
        drawImageView(cr, *image);
    else if (auto* field = dynamic_cast<ui::TextField*>(&view))
        drawTextField(cr, *field);
    else if (auto* progress = dynamic_cast<ui::ProgressView*>(&view))
        drawProgress(cr, *progress);
    else if (auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(&view))
        drawSpinner(cr, *spinner);
    else if (auto* cell = dynamic_cast<ui::ReusableCell*>(&view))
        drawCellState(cr, *cell);
}

ui::Color ViewPainter::placeholderColor()
{
    // The same grey used for text field placeholders.
    return kPlaceholder;
}

void ViewPainter::resetMovingContent()
{
    movingContent = false;
}

bool ViewPainter::drewMovingContent()
{
    // True if any spinner drawn since the last reset was animating.
    return movingContent;
}

void ViewPainter::drawOverlay(cairo_t* cr, ui::View& view)
{
    // A text field gets its caret and a table cell its separator; all other views get nothing
    // here.
    if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
        drawCaret(cr, *field);
    } else if (dynamic_cast<ui::TableViewCell*>(&view)) {
        auto bounds = localBounds(view);
        // A half-point hairline along the bottom edge, inset 15 from the left; a cell narrower
        // than 15 gets a zero-width line.
        cairo_rectangle(cr, 15, bounds.height() - 0.5, std::max(0.0, bounds.width() - 15), 0.5);
        cairo_set_source_rgba(cr, kSeparator.red, kSeparator.green, kSeparator.blue, 1);
        cairo_fill(cr);
    }
}

}  // namespace desktop
