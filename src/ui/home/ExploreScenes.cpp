#include "ui/home/ExploreScenes.h"

#include "ui/browser/BrowserScenes.h"
#include "ui/home/HomeExploreViewController.h"
#include "ui/home/TwoImageButton.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <array>

namespace orvanta {

namespace {

using Explore = HomeExploreViewController;

const ui::Color Ink = ui::Color::rgba(0.13, 0.22, 0.42);
const ui::Color Pale = ui::Color::rgba(0.95, 0.96, 0.98);
const ui::Color Rule = ui::Color::white(0.85);
const ui::Color Chosen = ui::Color::rgba(0.82, 0.87, 0.95);
constexpr double Margin = 16;
constexpr double HeaderHeight = 44;
constexpr double RowTop = 60;
constexpr double RowHeight = 40;
constexpr double BrowserTop = RowTop + RowHeight + 8;
constexpr double SortButtonSide = 40;
constexpr int BrowserContainerTag = 1;
// The frame in which the views are first placed; autoresizing takes them to
// the real size.
constexpr double Width = 736;
constexpr double Height = 736;

// The panel's root: the frame fills it in compact width and stands inside a
// margin otherwise, and only compact width shows the menu button (elsewhere
// the side menu is always beside the panel).
class ExploreView : public ui::View {
public:
    std::string className() const override { return "View"; }

    std::weak_ptr<ui::View> frameView;
    std::weak_ptr<ui::View> menuButton;

    void layoutSubviews() override
    {
        bool compact = traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
        double inset = compact ? 0 : Margin;
        if (auto frame = frameView.lock()) {
            ui::Rect b = bounds();
            frame->setFrame({ inset, inset, b.width() - 2 * inset, b.height() - 2 * inset });
        }
        if (auto menu = menuButton.lock())
            menu->setHidden(!compact);
        ui::View::layoutSubviews();
    }
};

// The frame around the browser. It places the sort menu from sortOrderPosition
// (its trailing edge = the menu's leading edge + constant + the inset), so the
// constant is how much of the menu shows.
class ExploreFrameView : public ui::View {
public:

    std::string className() const override { return "View"; }

    std::weak_ptr<ui::LayoutConstraint> sortOrderPosition;
    std::weak_ptr<ui::View> sortOrderView;

    void layoutSubviews() override
    {
        ui::View::layoutSubviews();
        auto position = sortOrderPosition.lock();
        auto menu = sortOrderView.lock();
        if (!position || !menu || !position->isActive())
            return;
        // The menu is only as wide as it shows and stays clear of the frame's
        // border, so that even closed its tab is whole.
        double shown = std::clamp(position->constant(), 0.0, ExploreScenes::SortMenuWidth);
        ui::Rect f = menu->frame();
        f.origin.x = bounds().width() - shown - ExploreScenes::SortMenuInset;
        f.size.width = shown;
        menu->setClipsToBounds(true);
        menu->setFrame(f);
    }
};

template <class Sender>
using Action = void (Explore::*)(Sender&);

template <class Sender>
std::function<void(ui::Control&)> target(Explore& owner, Action<Sender> action)
{
    return [weak = std::weak_ptr<ui::Responder>(owner.shared_from_this()), action](ui::Control& sender) {
        if (auto self = std::static_pointer_cast<Explore>(weak.lock()))
            ((*self).*action)(static_cast<Sender&>(sender));
    };
}

void addSwipe(Explore& owner, ui::View& view, unsigned direction, Action<ui::GestureRecognizer> action)
{
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(direction);
    swipe->addTarget([weak = std::weak_ptr<ui::Responder>(owner.shared_from_this()), action](ui::GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<Explore>(weak.lock()))
            ((*self).*action)(g);
    });
    view.addGestureRecognizer(swipe);
}

std::shared_ptr<ui::View> loadSortMenu(Explore& owner, const std::shared_ptr<ExploreFrameView>& frame)
{
    auto menu = std::make_shared<ui::View>(ui::Rect { Width - Explore::SortOrderClosedPosition, RowTop,
        ExploreScenes::SortMenuWidth, RowHeight });
    menu->setAccessibilityIdentifier("sortOrderView");
    menu->setBackgroundColor(Pale);
    menu->layer().setCornerRadius(8);
    menu->layer().setBorderWidth(1);
    menu->layer().setBorderColor(Rule);
    addSwipe(owner, *menu, ui::SwipeDirection::Left, &Explore::sortOrderSwipedLeft);
    addSwipe(owner, *menu, ui::SwipeDirection::Right, &Explore::sortOrderSwipedRight);
    frame->addSubview(menu);

    auto tab = std::make_shared<ui::Button>();
    tab->setFrame({ 0, 0, Explore::SortOrderClosedPosition, RowHeight });
    tab->setAccessibilityIdentifier("sortOrderToggle");
    tab->setAccessibilityLabel(platform::localized("Sort"));
    tab->setTitle("\u22EE");
    tab->setTitleColor(Ink);
    tab->setTitleFont(ui::Font::systemFont(18, ui::FontWeight::Bold));
    tab->addTarget(
        [weak = std::weak_ptr<ui::Responder>(owner.shared_from_this())](ui::Control&) {
            if (auto self = std::static_pointer_cast<Explore>(weak.lock()))
                self->toggleSortOrder();
        },
        ui::ControlEvents::TouchUpInside);
    menu->addSubview(tab);

    struct SortButton {
        const char* identifier;
        const char* field;
        const char* label;
        Action<ui::Button> action;
        void (Explore::*outlet)(const std::shared_ptr<TwoImageButton>&);
    };
    const std::array<SortButton, 4> buttons { {
        { "nameOrderButton", "name", "Sort by name", &Explore::nameOrderWasTapped, &Explore::setNameOrderButton },
        { "dateOrderButton", "date", "Sort by date", &Explore::dataOrderWasTapped, &Explore::setDateOrderButton },
        { "typeOrderButton", "type", "Sort by type", &Explore::typeOrderWasTapped, &Explore::setTypeOrderButton },
        { "sizeOrderButton", "size", "Sort by size", &Explore::sizeOrderWasTapped, &Explore::setSizeOrderButton },
    } };
    double x = Explore::SortOrderClosedPosition + 4;
    for (const auto& b : buttons) {
        auto button = std::make_shared<TwoImageButton>();
        button->setFrame({ x, (RowHeight - SortButtonSide) / 2, SortButtonSide, SortButtonSide });
        button->setAccessibilityIdentifier(b.identifier);
        button->setAccessibilityLabel(platform::localized(b.label));
        button->layer().setCornerRadius(8);
        button->setImage(ui::imageNamed(std::string("sort-") + b.field + "-up"));
        button->setOtherImage(ui::imageNamed(std::string("sort-") + b.field + "-down"));
        button->addTarget(target(owner, b.action), ui::ControlEvents::TouchUpInside);
        menu->addSubview(button);
        button->awakeFromNib();
        button->setBackgroundColorWhenSelected(Chosen);
        (owner.*b.outlet)(button);
        x += SortButtonSide + 4;
    }

    auto position = ui::LayoutConstraint::make(frame, ui::LayoutAttribute::Trailing, menu,
        ui::LayoutAttribute::Leading, 1, Explore::SortOrderClosedPosition);
    frame->addConstraint(position);
    frame->sortOrderPosition = position;
    frame->sortOrderView = menu;
    owner.setSortOrderView(menu);
    owner.setSortOrderPosition(position);
    return menu;
}

void loadSearchRow(Explore& owner, ui::View& frame)
{
    double boxWidth = Width - 2 * Margin - Explore::SortOrderClosedPosition - 8;
    auto box = std::make_shared<ui::View>(ui::Rect { Margin, RowTop, boxWidth, RowHeight });
    box->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    box->setBackgroundColor(Pale);
    box->layer().setCornerRadius(10);
    frame.addSubview(box);

    auto icon = std::make_shared<ui::Button>();
    icon->setFrame({ 4, 4, 32, 32 });
    icon->setAccessibilityIdentifier("searchIcon");
    icon->setAccessibilityLabel(platform::localized("Search"));
    icon->setImage(ui::imageNamed("search"));
    icon->addTarget(target(owner, &Explore::searchIconWasTapped), ui::ControlEvents::TouchUpInside);
    box->addSubview(icon);

    auto field = std::make_shared<ui::TextField>();
    field->setFrame({ 40, 0, boxWidth - 44, RowHeight });
    field->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    field->setAccessibilityIdentifier("searchField");
    field->setPlaceholder(platform::localized("Search"));
    field->setFont(ui::Font::systemFont(17));
    field->setReturnKeyType(ui::ReturnKeyType::Search);
    field->setDelegate(std::static_pointer_cast<Explore>(owner.shared_from_this()));
    field->addTarget(target(owner, &Explore::searchTermChanged), ui::ControlEvents::EditingChanged);
    box->addSubview(field);
    owner.setSearchField(field);
}

std::shared_ptr<ui::View> loadExploreView(Explore& owner)
{
    auto root = std::make_shared<ExploreView>();
    root->setFrame({ 0, 0, Width + 2 * Margin, Height + 2 * Margin });
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto frame = std::make_shared<ExploreFrameView>();
    frame->setFrame({ Margin, Margin, Width, Height });
    frame->setAccessibilityIdentifier("filesView");
    frame->setClipsToBounds(true);
    frame->layer().setBorderColor(Rule);
    root->addSubview(frame);

    auto menu = std::make_shared<ui::Button>();
    menu->setFrame({ Margin / 2, Margin / 2, HeaderHeight, HeaderHeight });
    menu->setAccessibilityIdentifier("menuButton");
    menu->setAccessibilityLabel(platform::localized("Menu"));
    menu->setImage(ui::imageNamed("menu"));
    menu->addTarget(target(owner, &Explore::menuButtonWasTapped), ui::ControlEvents::TouchUpInside);
    frame->addSubview(menu);

    // The panel's heading; it is always shown selected and does nothing.
    auto heading = std::make_shared<ui::Button>();
    heading->setFrame({ HeaderHeight + Margin, Margin / 2, Width - 2 * (HeaderHeight + Margin), HeaderHeight });
    heading->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    heading->setAccessibilityIdentifier("deviceFilesButton");
    heading->setTitle(platform::localized("My Documents"));
    heading->setTitleColor(Ink);
    heading->setTitleFont(ui::Font::systemFont(24, ui::FontWeight::Bold));
    frame->addSubview(heading);

    loadSearchRow(owner, *frame);

    auto browser = std::make_shared<ui::View>(ui::Rect { 0, BrowserTop, Width, Height - BrowserTop });
    browser->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    browser->setAccessibilityIdentifier("browserContainer");
    browser->setTag(BrowserContainerTag);
    frame->addSubview(browser);

    // Over the search row, so the open menu covers the end of the field.
    loadSortMenu(owner, frame);

    root->frameView = frame;
    root->menuButton = menu;
    owner.setFilesView(frame);
    owner.setDeviceFilesButton(heading);
    owner.setMenuButton(menu);
    return root;
}

}  // namespace

void ExploreScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    auto embed = BrowserScenes::embedSegue([](ui::ViewController& source) {
        auto root = source.viewIfLoaded();
        return root ? root->viewWithTag(BrowserContainerTag) : nullptr;
    });
    storyboard.scenes[ExploreScene] = ui::StoryboardScene::of<HomeExploreViewController>(loadExploreView, { embed });
    BrowserScenes::addTo(storyboard);
}

}  // namespace orvanta
