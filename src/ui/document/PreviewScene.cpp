/*
 * Builds the preview screen's view tree in code and places its views by hand on every layout pass.
 * loadView makes a 768-point root, adds each view to it, and stores weak outlets on the
 * PreviewViewController. Each button sends its tap to a controller member function through weak
 * references. layout reads the root's current bounds and works top to bottom: the back button and
 * action row in the top bar, then the header icon and texts, the two facts, and finally the
 * document area and page indicator above either the bottom bar or the screen's bottom edge.
 * Buttons the controller has taken out of the root are skipped, so the remaining ones close up.
 */
#include "ui/document/PreviewScene.h"

#include "ui/document/PreviewViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

using Action = void (PreviewViewController::*)(const std::shared_ptr<ui::Button>&);

// Side of an untitled button and height of every button; titled buttons only grow in width.
constexpr double ButtonSide = 44;
constexpr double ButtonGap = 8;
constexpr double TitledButtonWidth = 92;
// The controller keeps no outlet for the bottom bar, so layout finds it again through this tag on
// the root.
constexpr int BottomBarTag = 2106;
// 5.3:1 and more on the screen's white and light greys.
const ui::Color SecondaryText = ui::Color::rgba(0.36, 0.38, 0.41);
const ui::Color StripBackground = ui::Color::rgba(0.94, 0.95, 0.96);
const ui::Color BarBackground = ui::Color::rgba(0.97, 0.97, 0.98);

// The localized label serves two roles: it names the button for accessibility, and in wide layouts
// it is also the shown title, which rowEndingAt copies from it.
std::shared_ptr<ui::Button> makeButton(PreviewViewController& owner, const std::shared_ptr<ui::View>& root,
    const char* icon, const char* label, const std::string& identifier, Action action)
{
    auto button = std::make_shared<ui::Button>();
    button->setImage(ui::imageNamed(icon));
    button->setAccessibilityIdentifier(identifier);
    button->setAccessibilityLabel(platform::localized(label));
    button->setTitleColor(ui::Color::rgba(0.2, 0.22, 0.25));
    button->setTitleFont(ui::Font::systemFont(14, ui::FontWeight::Medium));
    // shared_from_this requires the owner to be held by a shared_ptr already when loadView runs.
    // The weak capture keeps a button that the root owns from keeping the controller alive.
    auto weak = std::weak_ptr<PreviewViewController>(
        std::static_pointer_cast<PreviewViewController>(owner.shared_from_this()));
    std::weak_ptr<ui::Button> weakButton = button;
    button->addTarget([weak, weakButton, action](ui::Control&) {
        auto self = weak.lock();
        auto sender = weakButton.lock();
        // A tap that arrives after the controller or the button is gone does nothing.
        if (self && sender)
            ((*self).*action)(sender);
    },
        ui::ControlEvents::TouchUpInside);
    root->addSubview(button);
    return button;
}

std::shared_ptr<ui::Label> makeLabel(const std::shared_ptr<ui::View>& root, const std::string& identifier, ui::Font font,
    ui::Color color)
{
    auto label = std::make_shared<ui::Label>();
    label->setAccessibilityIdentifier(identifier);
    label->setFont(font);
    label->setTextColor(color);
    root->addSubview(label);
    return label;
}

// Template icons take the tint colour the controller sets in viewWillAppear; original icons keep
// the image's own colours.
std::shared_ptr<ui::ImageView> makeIcon(const std::shared_ptr<ui::View>& root, const std::string& identifier,
    const char* image, ui::ImageRenderingMode mode)
{
    auto icon = std::make_shared<ui::ImageView>(ui::imageNamed(image));
    icon->setAccessibilityIdentifier(identifier);
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    icon->setRenderingMode(mode);
    root->addSubview(icon);
    return icon;
}

// The buttons still in the scene, in order; settings may have removed some.
std::vector<std::shared_ptr<ui::Button>> present(std::initializer_list<std::weak_ptr<ui::Button>> buttons)
{
    std::vector<std::shared_ptr<ui::Button>> result;
    for (const auto& weak : buttons) {
        // A button removed with removeFromSuperview either no longer locks or has no superview; in
        // both cases it is left out, so layout leaves no gap for it.
        if (auto button = weak.lock(); button && button->superview())
            result.push_back(button);
    }
    return result;
}

// Only buttons still in the scene are touched.
void setVisible(std::initializer_list<std::weak_ptr<ui::Button>> buttons, bool visible)
{
    for (const auto& button : present(buttons))
        button->setHidden(!visible);
}

// Lays the buttons out in a row ending at right; gives their left end. A
// titled button is as wide as its title needs, so no title is ever cut.
double rowEndingAt(const std::vector<std::shared_ptr<ui::Button>>& buttons, double right, double y, bool titled)
{
    std::vector<double> widths;
    double total = 0;
    for (const auto& button : buttons) {
        // The title comes from the accessibility label when titled and is cleared otherwise, so a
        // switch to an untitled row also removes titles set on an earlier pass.
        button->setTitle(titled ? button->accessibilityLabel() : std::optional<std::string>());
        // The button is measured at its height with no width limit, and never made narrower than
        // 92. For example, a title measuring 70 gets 92, and one measuring 110 gets 110.
        double width = titled ? std::max(TitledButtonWidth, button->sizeThatFits({ 0, ButtonSide }).width) : ButtonSide;
        widths.push_back(width);
        // Every button after the first adds a gap before it. Three untitled buttons total 3 × 44 +
        // 2 × 8 = 148; with right at 367 the row starts at 219.
        total += width + (widths.size() > 1 ? ButtonGap : 0);
    }
    double x = right - total;
    double left = x;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFrame({ x, y, widths[i], ButtonSide });
        x += widths[i] + ButtonGap;
    }
    return left;
}

}  // namespace

std::shared_ptr<ui::View> PreviewScene::loadView(PreviewViewController& owner)
{
    // The starting size only lasts until the container resizes the root; layout always works from
    // the actual bounds.
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, 768, 768 });
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setClipsToBounds(true);

    auto bottomBar = std::make_shared<ui::View>();
    bottomBar->setAccessibilityIdentifier("bottomBar");
    bottomBar->setTag(BottomBarTag);
    bottomBar->setBackgroundColor(BarBackground);
    root->addSubview(bottomBar);

    owner.backButton = makeButton(owner, root, "back", "Back", "backButton", &PreviewViewController::backButtonWasTapped);

    // A placeholder image; viewWillAppear replaces it with the icon for the document's type.
    owner.docType = makeIcon(root, "docType", "doctype-other", ui::ImageRenderingMode::AlwaysOriginal);
    owner.fileName = makeLabel(root, "fileName", ui::Font::systemFont(26, ui::FontWeight::Semibold), ui::Color::blackColor());
    owner.filePath = makeLabel(root, "filePath", ui::Font::systemFont(14), SecondaryText);
    owner.lastViewedIcon = makeIcon(root, "lastViewedIcon", "fact-last-viewed", ui::ImageRenderingMode::AlwaysTemplate);
    owner.lastViewed = makeLabel(root, "lastViewed", ui::Font::systemFont(14), SecondaryText);
    owner.fileSizeIcon = makeIcon(root, "fileSizeIcon", "fact-file-size", ui::ImageRenderingMode::AlwaysTemplate);
    owner.fileSize = makeLabel(root, "fileSize", ui::Font::systemFont(14), SecondaryText);

    // Clipping cuts the strip at the rounded corners; layout removes the rounding in compact
    // width.
    auto area = std::make_shared<ui::View>();
    area->setAccessibilityIdentifier("documentArea");
    area->setBackgroundColor(StripBackground);
    area->layer().setCornerRadius(12);
    area->setClipsToBounds(true);
    root->addSubview(area);
    owner.documentArea = area;

    // Item size is left unset here; layoutDocArea sets it from the first page's shape and the
    // area's size.
    auto flow = std::make_shared<ui::CollectionViewFlowLayout>();
    flow->setScrollDirection(ui::ScrollDirection::Horizontal);
    flow->setMinimumLineSpacing(24);
    flow->setMinimumInteritemSpacing(24);
    auto strip = std::make_shared<ui::CollectionView>(flow);
    strip->setAccessibilityIdentifier("collectionView");
    area->addSubview(strip);
    // The controller serves as both data source and delegate, so item counts, cells, taps and
    // scrolling all go to it.
    auto self = std::static_pointer_cast<PreviewViewController>(owner.shared_from_this());
    strip->setDataSource(self);
    strip->setDelegate(self);
    // These size constraints have no second item, so only their constants matter; layoutDocArea
    // sets them through the outlets below.
    auto width = ui::LayoutConstraint::make(strip, ui::LayoutAttribute::Width, nullptr, ui::LayoutAttribute::NotAnAttribute);
    auto height = ui::LayoutConstraint::make(strip, ui::LayoutAttribute::Height, nullptr, ui::LayoutAttribute::NotAnAttribute);
    width->setIdentifier("collectionViewWidth");
    height->setIdentifier("collectionViewHeight");
    // The area holds the strip's constraints; the controller keeps only weak references to them.
    area->addConstraints({ width, height,
        ui::LayoutConstraint::make(strip, ui::LayoutAttribute::CenterX, area, ui::LayoutAttribute::CenterX),
        ui::LayoutConstraint::make(strip, ui::LayoutAttribute::CenterY, area, ui::LayoutAttribute::CenterY) });
    owner.collectionView = strip;
    owner.layout = flow;
    owner.collectionViewWidth = width;
    owner.collectionViewHeight = height;

    owner.pages = makeLabel(root, "pages", ui::Font::systemFont(13, ui::FontWeight::Semibold), SecondaryText);
    if (auto label = owner.pages.lock())
        label->setTextAlignment(ui::TextAlignment::Center);

    // Copy, rename and delete exist once for both widths. Share, print and slide show exist twice,
    // once per width class, with the same actions; layout hides whichever set is not in use.
    owner.copyButton = makeButton(owner, root, "action-copy", "Copy", "copyButton", &PreviewViewController::copyButtonWasTapped);
    owner.renameButton = makeButton(owner, root, "action-rename", "Rename", "renameButton",
        &PreviewViewController::renameButtonWasTapped);
    owner.deleteButton = makeButton(owner, root, "action-delete", "Delete", "deleteButton",
        &PreviewViewController::deleteButtonWasTapped);
    owner.shareButtonTablet = makeButton(owner, root, "action-share", "Share", "shareButtonTablet",
        &PreviewViewController::shareButtonWasTapped);
    owner.printButtonTablet = makeButton(owner, root, "action-print", "Print", "printButtonTablet",
        &PreviewViewController::printButtonWasTapped);
    owner.slideShowButtonTablet = makeButton(owner, root, "action-slideshow", "Slide Show", "slideShowButtonTablet",
        &PreviewViewController::slideShowButtonWasTapped);
    owner.shareButtonPhone = makeButton(owner, root, "action-share", "Share", "shareButtonPhone",
        &PreviewViewController::shareButtonWasTapped);
    owner.printButtonPhone = makeButton(owner, root, "action-print", "Print", "printButtonPhone",
        &PreviewViewController::printButtonWasTapped);
    owner.slideShowButtonPhone = makeButton(owner, root, "action-slideshow", "Slide Show", "slideShowButtonPhone",
        &PreviewViewController::slideShowButtonWasTapped);
    return root;
}

void PreviewScene::layout(PreviewViewController& owner, bool compact)
{
    // Before the view is loaded there is nothing to place.
    auto root = owner.viewIfLoaded();
    if (!root)
        return;
    double W = root->bounds().width();
    double H = root->bounds().height();
    double margin = compact ? 16 : 28;
    double topBar = compact ? 8 : 16;

    if (auto back = owner.backButton.lock())
        back->setFrame({ compact ? 4.0 : 12.0, topBar, ButtonSide, ButtonSide });

    // Both sets get a hidden flag on every pass, so a change of width class shows the right set
    // without other bookkeeping.
    setVisible({ owner.shareButtonTablet, owner.printButtonTablet, owner.slideShowButtonTablet }, !compact);
    setVisible({ owner.shareButtonPhone, owner.printButtonPhone, owner.slideShowButtonPhone }, compact);
    auto bottomBar = root->viewWithTag(BottomBarTag);
    // The document area ends at the screen's bottom unless the bottom bar takes space below it.
    double bottom = H;
    if (compact) {
        // In compact width the three file buttons sit untitled in the top bar. Their row ends 8
        // points past the right margin; with W 375 and margin 16 that is at 367.
        rowEndingAt(present({ owner.copyButton, owner.renameButton, owner.deleteButton }), W - margin + 8, topBar, false);
        auto phone = present({ owner.shareButtonPhone, owner.printButtonPhone, owner.slideShowButtonPhone });
        double barHeight = 64;
        bottom = H - barHeight;
        if (bottomBar) {
            // The bar is hidden when settings and document type have removed all three phone
            // buttons.
            bottomBar->setHidden(phone.empty());
            bottomBar->setFrame({ 0, bottom, W, barHeight });
        }
        // Centred in the bar, with room between the buttons.
        double spread = 40;
        // Three buttons give 3 × 44 + 2 × 40 = 212, so with W 375 the row starts at 81.5. The
        // empty test keeps size() − 1 from wrapping around in unsigned arithmetic.
        double rowWidth = phone.size() * ButtonSide + (phone.empty() ? 0 : (phone.size() - 1) * spread);
        double x = (W - rowWidth) / 2;
        for (const auto& button : phone) {
            button->setTitle(std::nullopt);
            // Vertically centred: with a 64-point bar and 44-point buttons, each button sits 10
            // points below the bar's top.
            button->setFrame({ x, bottom + (barHeight - ButtonSide) / 2, ButtonSide, ButtonSide });
            x += ButtonSide + spread;
        }
        // With no phone buttons the bar is hidden, and the document area runs to the screen's
        // bottom.
        if (phone.empty())
            bottom = H;
    } else {
        if (bottomBar)
            bottomBar->setHidden(true);
        // In regular width all remaining file and tablet buttons form one row. They are titled
        // only at 820 points or wider, and each title then sets its button's width.
        rowEndingAt(present({ owner.copyButton, owner.renameButton, owner.deleteButton, owner.shareButtonTablet,
                        owner.printButtonTablet, owner.slideShowButtonTablet }),
            W - margin + 8, topBar, W >= 820);
    }

    double iconSide = compact ? 52 : 76;
    // The header starts below the top bar's buttons: 8 + 44 + 12 = 64 in compact width, and 16 +
    // 44 + 20 = 80 in regular width.
    double headerTop = topBar + ButtonSide + (compact ? 12 : 20);
    // The text starts after the icon: 16 + 52 + 14 = 82 in compact width, and 28 + 76 + 20 = 124
    // in regular width.
    double textLeft = margin + iconSide + (compact ? 14 : 20);
    double textWidth = std::max(0.0, W - textLeft - margin);
    if (auto icon = owner.docType.lock())
        icon->setFrame({ margin, headerTop, iconSide, iconSide });
    // The font is set again on every pass because its size follows the width class, while loadView
    // always starts at 26.
    auto nameFont = ui::Font::systemFont(compact ? 20 : 26, ui::FontWeight::Semibold);
    if (auto name = owner.fileName.lock()) {
        name->setFont(nameFont);
        // The name's frame is the font size plus 8 tall; the path starts right below it.
        name->setFrame({ textLeft, headerTop - 2, textWidth, nameFont.size + 8 });
    }
    double pathTop = headerTop + nameFont.size + 8;
    if (auto path = owner.filePath.lock())
        path->setFrame({ textLeft, pathTop, textWidth, 20 });

    // The two facts side by side under the path (regular) or under the icon (compact).
    double factsTop = compact ? headerTop + iconSide + 10 : pathTop + 28;
    double factsLeft = compact ? margin : textLeft;
    // In compact width each fact gets half the width between the margins. In regular width each
    // gets half the text column, but at most 200.
    double factWidth = compact ? (W - 2 * margin) / 2 : std::min(200.0, textWidth / 2);
    // Each fact is an 18-point icon with its label 26 points to the right, 30 narrower than the
    // fact's share, and never negative.
    auto placeFact = [&](const std::weak_ptr<ui::ImageView>& iconOutlet, const std::weak_ptr<ui::Label>& labelOutlet,
                         double left) {
        if (auto icon = iconOutlet.lock())
            icon->setFrame({ left, factsTop, 18, 18 });
        if (auto label = labelOutlet.lock())
            label->setFrame({ left + 26, factsTop - 2, std::max(0.0, factWidth - 30), 22 });
    };
    placeFact(owner.lastViewedIcon, owner.lastViewed, factsLeft);
    placeFact(owner.fileSizeIcon, owner.fileSize, factsLeft + factWidth);

    // The area starts below whichever ends lower, the icon or the facts. In compact width with W
    // 375: max(64 + 52, 126 + 18) + 16 = 160.
    double areaTop = std::max(headerTop + iconSide, factsTop + 18) + (compact ? 16 : 28);
    double indicatorHeight = 36;
    // Room is kept under the area for the page indicator. In compact width with H 667 and the bar
    // shown: 603 − 36 − 4 = 563.
    double areaBottom = bottom - indicatorHeight - (compact ? 4 : 12);
    // In compact width the area runs edge to edge with square corners.
    double areaLeft = compact ? 0 : margin;
    if (auto area = owner.documentArea.lock()) {
        area->layer().setCornerRadius(compact ? 0 : 12);
        area->setFrame({ areaLeft, areaTop, std::max(0.0, W - 2 * areaLeft), std::max(0.0, areaBottom - areaTop) });
    }
    if (auto label = owner.pages.lock())
        label->setFrame({ margin, areaBottom + 4, std::max(0.0, W - 2 * margin), indicatorHeight - 8 });
}

}  // namespace orvanta
