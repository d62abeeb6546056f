#include "ui/home/HomeScenes.h"

#include "ui/home/HomePanelSwitcher.h"
#include "ui/home/HomeViewController.h"
#include "ui/home/TwoImageButton.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

#include <functional>
#include <utility>

namespace orvanta {

namespace {

using ui::LayoutAttribute;
using ui::LayoutConstraint;

const ui::Color Ink = ui::Color::rgba(0.13, 0.22, 0.42);
const ui::Color MenuBackground = ui::Color::rgba(0.95, 0.96, 0.98);
constexpr int PanelAreaTag = 1;
constexpr double ButtonHeight = 44;
constexpr double Inset = 12;

// Constraints between siblings are resolved here, in the order they were
// added, after the base has placed the subviews from the edges of this view.
class MenuView : public ui::View {
public:
    std::string className() const override { return "View"; }

    void layoutSubviews() override
    {
        ui::View::layoutSubviews();
        for (const auto& c : constraints()) {
            auto first = c->firstItem();
            auto second = c->secondItem();
            if (!c->isActive() || !first || !second || second.get() == this)
                continue;
            double value = edge(second->frame(), c->secondAttribute()) * c->multiplier() + c->constant();
            ui::Rect f = first->frame();
            switch (c->firstAttribute()) {
            case LayoutAttribute::Top: f.origin.y = value; break;
            case LayoutAttribute::Leading:
            case LayoutAttribute::Left: f.origin.x = value; break;
            case LayoutAttribute::Height: f.size.height = value; break;
            case LayoutAttribute::Width: f.size.width = value; break;
            default: continue;
            }
            first->setFrame(f);
        }
    }

private:
    static double edge(const ui::Rect& r, LayoutAttribute a)
    {
        switch (a) {
        case LayoutAttribute::Top: return r.minY();
        case LayoutAttribute::Bottom: return r.maxY();
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading: return r.minX();
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing: return r.maxX();
        case LayoutAttribute::Width: return r.width();
        case LayoutAttribute::Height: return r.height();
        default: return 0;
        }
    }
};

// The home screen's root view. The menu's position and the panel area's
// leading edge depend on the width class, as a storyboard installs different
// constraints per size class: in compact width the menu is placed by
// menuPosition over panels that fill the screen; otherwise it sits at the
// leading edge and the panels start beside it.
class HomeView : public ui::View {
public:
    std::string className() const override { return "View"; }

    std::weak_ptr<LayoutConstraint> compactMenuLeading;
    std::weak_ptr<LayoutConstraint> regularMenuLeading;
    std::weak_ptr<LayoutConstraint> panelLeading;
    std::weak_ptr<LayoutConstraint> menuWidth;
    std::weak_ptr<ui::View> menu;

    void layoutSubviews() override
    {
        bool compact = traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
        auto compactLeading = compactMenuLeading.lock();
        auto regularLeading = regularMenuLeading.lock();
        auto panels = panelLeading.lock();
        auto width = menuWidth.lock();
        if (compactLeading && regularLeading && panels && width) {
            compactLeading->setActive(compact);
            regularLeading->setActive(!compact);
            panels->setConstant(compact ? 0 : width->constant());
        }
        // A drawer casts an edge over the panels; a menu beside them does not.
        if (auto m = menu.lock()) {
            m->layer().setBorderWidth(compact ? 1 : 0);
        }
        ui::View::layoutSubviews();
    }
};

std::shared_ptr<LayoutConstraint> pin(const std::shared_ptr<ui::View>& view, LayoutAttribute attribute,
    const std::shared_ptr<ui::View>& superview, double constant)
{
    auto c = LayoutConstraint::make(view, attribute, superview, attribute, 1, constant);
    superview->addConstraint(c);
    return c;
}

std::shared_ptr<LayoutConstraint> fixed(const std::shared_ptr<ui::View>& view, LayoutAttribute attribute, double value)
{
    auto c = LayoutConstraint::make(view, attribute, nullptr, LayoutAttribute::NotAnAttribute, 1, value);
    view->addConstraint(c);
    return c;
}

using Action = void (HomeViewController::*)(ui::Button&);

template <class B>
std::shared_ptr<B> addButton(HomeViewController& owner, const std::shared_ptr<ui::View>& menu, const char* identifier,
    const std::string& title, Action action)
{
    auto button = std::make_shared<B>();
    button->setAccessibilityIdentifier(identifier);
    button->setTitle(title);
    button->setTitleColor(Ink);
    button->setTitleFont(ui::Font::systemFont(17, ui::FontWeight::Medium));
    button->addTarget(
        [weak = std::weak_ptr<ui::ViewController>(std::static_pointer_cast<ui::ViewController>(owner.shared_from_this())),
            action](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
                ((*self).*action)(static_cast<ui::Button&>(sender));
        },
        ui::ControlEvents::TouchUpInside);
    menu->addSubview(button);
    return button;
}

std::shared_ptr<TwoImageButton> addPanelButton(HomeViewController& owner, const std::shared_ptr<ui::View>& menu,
    const char* identifier, const std::string& title, Action action, double top)
{
    auto button = addButton<TwoImageButton>(owner, menu, identifier, title, action);
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Selected);
    button->layer().setCornerRadius(10);
    pin(button, LayoutAttribute::Top, menu, top);
    pin(button, LayoutAttribute::Leading, menu, Inset);
    pin(button, LayoutAttribute::Trailing, menu, -Inset);
    fixed(button, LayoutAttribute::Height, ButtonHeight);
    button->awakeFromNib();
    button->setBackgroundColorWhenSelected(Ink);
    return button;
}

std::shared_ptr<ui::View> loadHomeView(HomeViewController& owner)
{
    const ui::Rect bounds { 0, 0, 1024, 768 };
    auto root = std::make_shared<HomeView>();
    root->setFrame(bounds);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto panelArea = std::make_shared<ui::View>(bounds);
    panelArea->setTag(PanelAreaTag);
    panelArea->setAccessibilityIdentifier("panelArea");
    root->addSubview(panelArea);
    auto panelLeading = pin(panelArea, LayoutAttribute::Leading, root, HomeScenes::MenuWidth);
    pin(panelArea, LayoutAttribute::Trailing, root, 0);
    pin(panelArea, LayoutAttribute::Top, root, 0);
    pin(panelArea, LayoutAttribute::Bottom, root, 0);

    auto menu = std::make_shared<MenuView>();
    menu->setFrame({ 0, 0, HomeScenes::MenuWidth, bounds.height() });
    menu->setAccessibilityIdentifier("menuView");
    menu->setBackgroundColor(MenuBackground);
    menu->layer().setBorderColor(ui::Color::white(0.8));
    root->addSubview(menu);
    auto menuPosition = pin(menu, LayoutAttribute::Leading, root, 0);
    auto regularLeading = pin(menu, LayoutAttribute::Leading, root, 0);
    pin(menu, LayoutAttribute::Top, root, 0);
    pin(menu, LayoutAttribute::Bottom, root, 0);
    auto menuWidth = fixed(menu, LayoutAttribute::Width, HomeScenes::MenuWidth);

    auto logo = addButton<ui::Button>(owner, menu, "logoButton", {}, &HomeViewController::logoButtonWasTapped);
    logo->setImage(ui::imageNamed("logo-wordmark"));
    logo->setAccessibilityLabel("Orvanta");
    pin(logo, LayoutAttribute::Top, menu, 28);
    pin(logo, LayoutAttribute::Leading, menu, Inset);
    fixed(logo, LayoutAttribute::Width, 200);
    fixed(logo, LayoutAttribute::Height, 64);

    double top = 120;
    auto documents = addPanelButton(owner, menu, "myDocumentsButton", platform::localized("My Documents"),
        &HomeViewController::myDocumentsButtonWasTapped, top);
    auto recent = addPanelButton(owner, menu, "recentButton", platform::localized("Recent"),
        &HomeViewController::recentButtonWasTapped, top += ButtonHeight + 8);
    auto create = addPanelButton(owner, menu, "createButton", platform::localized("Create"),
        &HomeViewController::createButtonWasTapped, top += ButtonHeight + 8);

    auto rule = std::make_shared<ui::View>();
    rule->setBackgroundColor(ui::Color::white(0.82));
    menu->addSubview(rule);
    pin(rule, LayoutAttribute::Top, menu, top += ButtonHeight + 20);
    pin(rule, LayoutAttribute::Leading, menu, 2 * Inset);
    pin(rule, LayoutAttribute::Trailing, menu, -2 * Inset);
    fixed(rule, LayoutAttribute::Height, 1);

    std::shared_ptr<ui::Button> lastGuide;
    for (auto [identifier, title, action] : { std::tuple { "gettingStartedButton", "Getting Started", &HomeViewController::gettingStartedButtonWasTapped },
             std::tuple { "userGuideButton", "User Guide", &HomeViewController::userGuideButtonWasTapped } }) {
        auto guide = addButton<ui::Button>(owner, menu, identifier, platform::localized(title), action);
        guide->setTitleFont(ui::Font::systemFont(16));
        pin(guide, LayoutAttribute::Top, menu, top += (lastGuide ? ButtonHeight : 20));
        pin(guide, LayoutAttribute::Leading, menu, Inset);
        pin(guide, LayoutAttribute::Trailing, menu, -Inset);
        fixed(guide, LayoutAttribute::Height, ButtonHeight);
        lastGuide = guide;
    }

    auto support = addButton<ui::Button>(owner, menu, "supportButton", platform::localized("Support"),
        &HomeViewController::supportButtonWasTapped);
    support->setTitleFont(ui::Font::systemFont(16));
    support->layer().setCornerRadius(10);
    support->layer().setBorderWidth(1);
    support->layer().setBorderColor(Ink);
    pin(support, LayoutAttribute::Leading, menu, Inset);
    pin(support, LayoutAttribute::Trailing, menu, -Inset);
    auto supportTop = LayoutConstraint::make(support, LayoutAttribute::Top, lastGuide, LayoutAttribute::Bottom, 1, 20);
    auto equalsHeight
        = LayoutConstraint::make(support, LayoutAttribute::Height, lastGuide, LayoutAttribute::Height, 1, 0);
    auto constantHeight = LayoutConstraint::make(support, LayoutAttribute::Height, nullptr,
        LayoutAttribute::NotAnAttribute, 1, 60);
    menu->addConstraint(supportTop);
    menu->addConstraint(equalsHeight);
    support->addConstraint(constantHeight);

    root->compactMenuLeading = menuPosition;
    root->regularMenuLeading = regularLeading;
    root->panelLeading = panelLeading;
    root->menuWidth = menuWidth;
    root->menu = menu;

    owner.myDocumentsButton = documents;
    owner.recentButton = recent;
    owner.createButton = create;
    owner.supportButton = support;
    owner.logoButton = logo;
    owner.supportButtonTopConstraint = supportTop;
    owner.supportButtonEqualsHeightConstraint = equalsHeight;
    owner.supportButtonConstantHeightConstraint = constantHeight;
    owner.menuPosition = menuPosition;
    owner.menuWidth = menuWidth;
    return root;
}

}  // namespace

void HomeScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    ui::SegueTemplate embed;
    embed.identifier = HomeViewController::EmbedSegue;
    embed.kind = ui::SegueKind::Embed;
    embed.destination = PanelSwitcherScene;
    embed.containerView = [](ui::ViewController& source) {
        auto root = source.viewIfLoaded();
        return root ? root->viewWithTag(PanelAreaTag) : nullptr;
    };
    storyboard.initialScene = HomeScene;
    storyboard.scenes[HomeScene] = ui::StoryboardScene::of<HomeViewController>(loadHomeView, { embed });

    std::vector<ui::SegueTemplate> panelSegues;
    for (const char* identifier : { HomeViewController::ExploreSegue, HomeViewController::RecentSegue,
             HomeViewController::CreateSegue }) {
        ui::SegueTemplate segue;
        segue.identifier = identifier;
        segue.kind = ui::SegueKind::Custom;
        segue.destination = identifier;
        panelSegues.push_back(segue);
    }
    storyboard.scenes[PanelSwitcherScene] = ui::StoryboardScene::of<HomePanelSwitcher>({}, panelSegues);
}

}  // namespace orvanta
