#include "ui/home/RecentScenes.h"

#include "ui/home/HomeCreateViewController.h"
#include "ui/home/HomeRecentViewController.h"
#include "ui/home/PanelHeader.h"
#include "ui/home/ThumbnailGrid.h"
#include "ui/home/TwoImageButton.h"
#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

#include <functional>

namespace orvanta {

namespace {

const ui::Color Ink = ui::Color::rgba(0.13, 0.22, 0.42);
const ui::Rect SceneBounds { 0, 0, 768, 768 };
constexpr double GridInset = 6;

// What both panels' scenes share: the framed area, its header with the menu
// button, and the grid below the header.
struct PanelViews {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> displayArea;
    std::shared_ptr<PanelHeader> header;
    std::shared_ptr<ui::Button> menuButton;
    std::shared_ptr<ui::CollectionView> grid;
    std::shared_ptr<ui::CollectionViewFlowLayout> layout;
};

template <class Panel>
std::function<void(ui::Control&)> action(Panel& owner, void (Panel::*method)(ui::Button&))
{
    return [weak = std::weak_ptr<ui::Responder>(owner.shared_from_this()), method](ui::Control& sender) {
        if (auto self = std::static_pointer_cast<Panel>(std::static_pointer_cast<ui::ViewController>(weak.lock())))
            ((*self).*method)(static_cast<ui::Button&>(sender));
    };
}

template <class Panel>
PanelViews loadPanel(Panel& owner)
{
    PanelViews v;
    v.root = std::make_shared<ui::View>(SceneBounds);
    v.root->setBackgroundColor(ui::Color::whiteColor());
    v.root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);

    v.displayArea = std::make_shared<ui::View>(SceneBounds);
    v.displayArea->setAccessibilityIdentifier("displayArea");
    v.displayArea->setBackgroundColor(ui::Color::whiteColor());
    v.displayArea->setClipsToBounds(true);
    v.displayArea->layer().setBorderColor(ui::Color::white(0.85));
    v.root->addSubview(v.displayArea);

    v.header = std::make_shared<PanelHeader>();
    v.header->setFrame({ 0, 0, SceneBounds.width(), PanelHeader::Height });
    v.header->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    v.displayArea->addSubview(v.header);

    v.menuButton = std::make_shared<ui::Button>();
    v.menuButton->setAccessibilityIdentifier("menuButton");
    v.menuButton->setAccessibilityLabel(platform::localized("Menu"));
    v.menuButton->setImage(ui::imageNamed("menu"));
    v.menuButton->addTarget(action(owner, &Panel::menuButtonWasTapped), ui::ControlEvents::TouchUpInside);
    v.header->setMenuButton(v.menuButton);

    auto rule = std::make_shared<ui::View>(ui::Rect { 0, PanelHeader::Height, SceneBounds.width(), 1 });
    rule->setBackgroundColor(ui::Color::white(0.9));
    rule->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    v.displayArea->addSubview(rule);

    // No spacing and no insets: the cells themselves keep their distance, so
    // that columns of the computed side fill the grid's width exactly.
    v.layout = std::make_shared<ui::CollectionViewFlowLayout>();
    v.layout->setMinimumInteritemSpacing(0);
    v.layout->setMinimumLineSpacing(0);
    v.layout->setItemSize({ ThumbnailGrid::RegularTargetSide, ThumbnailGrid::RegularTargetSide });
    double top = PanelHeader::Height + 1;
    v.grid = std::make_shared<ui::CollectionView>(v.layout);
    v.grid->setAccessibilityIdentifier("collectionView");
    v.grid->setFrame({ GridInset, top, SceneBounds.width() - 2 * GridInset, SceneBounds.height() - top });
    v.grid->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    v.grid->setBackgroundColor(ui::Color::whiteColor());
    v.grid->registerCell(ThumbnailCell::ReuseIdentifier, [] { return ThumbnailCell::fromPrototype(); });
    v.displayArea->addSubview(v.grid);
    auto me = std::static_pointer_cast<Panel>(std::static_pointer_cast<ui::ViewController>(owner.shared_from_this()));
    v.grid->setDataSource(me);
    v.grid->setDelegate(me);
    v.displayArea->setAutoresizesSubviews(true);
    return v;
}

std::shared_ptr<TwoImageButton> tab(const std::string& title, const char* identifier)
{
    auto button = std::make_shared<TwoImageButton>();
    button->setAccessibilityIdentifier(identifier);
    button->setTitle(title);
    button->setTitleColor(Ink);
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Selected);
    button->setTitleFont(ui::Font::systemFont(16, ui::FontWeight::Medium));
    button->layer().setCornerRadius(PanelHeader::TabHeight / 2);
    button->awakeFromNib();
    button->setBackgroundColorWhenSelected(Ink);
    return button;
}

}  // namespace

std::shared_ptr<ui::View> RecentScenes::loadRecentView(HomeRecentViewController& owner)
{
    auto v = loadPanel(owner);
    auto recent = tab(platform::localized("Recent documents"), "recentDocsButton");
    v.header->addTab(recent);

    auto warning = std::make_shared<ui::Label>();
    warning->setAccessibilityIdentifier("noFilesWarning");
    warning->setText(platform::localized("No recent documents. Documents you open or create show here."));
    warning->setTextAlignment(ui::TextAlignment::Center);
    warning->setTextColor(ui::Color::secondaryLabelColor());
    warning->setFont(ui::Font::systemFont(16));
    warning->setNumberOfLines(2);
    warning->setFrame({ PanelHeader::Margin, PanelHeader::Height + 48, SceneBounds.width() - 2 * PanelHeader::Margin, 48 });
    warning->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    warning->setHidden(true);
    v.displayArea->addSubview(warning);

    owner.noFilesWarning = warning;
    owner.recentDocsButton = recent;
    owner.displayArea = v.displayArea;
    owner.collectionView = v.grid;
    owner.layout = v.layout;
    owner.menuButton = v.menuButton;
    return v.root;
}

std::shared_ptr<ui::View> RecentScenes::loadCreateView(HomeCreateViewController& owner)
{
    auto v = loadPanel(owner);
    std::weak_ptr<ui::Responder> weak = owner.shared_from_this();
    auto createNew = tab(platform::localized("New"), "createNewButton");
    createNew->addTarget(
        [weak](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<HomeCreateViewController>(
                    std::static_pointer_cast<ui::ViewController>(weak.lock())))
                self->createNewButtonWasTapped(static_cast<ui::Button*>(&sender));
        },
        ui::ControlEvents::TouchUpInside);
    auto templates = tab(platform::localized("Templates"), "templatesButton");
    templates->addTarget(
        [weak](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<HomeCreateViewController>(
                    std::static_pointer_cast<ui::ViewController>(weak.lock())))
                self->templatesButtonWasTapped(static_cast<ui::Button*>(&sender));
        },
        ui::ControlEvents::TouchUpInside);
    v.header->addTab(createNew);
    v.header->addTab(templates);

    owner.createNewButton = createNew;
    owner.templatesButton = templates;
    owner.displayArea = v.displayArea;
    owner.collectionView = v.grid;
    owner.layout = v.layout;
    owner.menuButton = v.menuButton;
    return v.root;
}

void RecentScenes::addTo(ui::StoryboardDefinition& storyboard)
{
    storyboard.scenes.emplace(RecentScene, ui::StoryboardScene::of<HomeRecentViewController>(loadRecentView));
    storyboard.scenes.emplace(CreateScene, ui::StoryboardScene::of<HomeCreateViewController>(loadCreateView));
}

}  // namespace orvanta
