#include "app/MainStoryboard.h"

#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace orvanta {

namespace {

// The root screen until the home screen takes its place.
std::shared_ptr<ui::View> loadRootView(ui::ViewController&)
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, 1024, 768 });
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    auto title = std::make_shared<ui::Label>();
    title->setText("Orvanta");
    title->setFont(ui::Font { 34 });
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFrame({ 0, 344, 1024, 80 });
    title->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin
        | ui::Autoresizing::FlexibleBottomMargin);
    title->setAccessibilityIdentifier("titleLabel");
    root->addSubview(title);
    return root;
}

}  // namespace

void MainStoryboard::registerStoryboards()
{
    if (ui::Storyboard::isRegistered(Name))
        return;
    ui::StoryboardDefinition home;
    home.initialScene = "root";
    home.scenes.emplace("root", ui::StoryboardScene::of<ui::ViewController>(loadRootView));
    ui::Storyboard::registerStoryboard(Name, std::move(home));
}

}  // namespace orvanta
