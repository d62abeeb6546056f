#include "platform/ui/Storyboard.h"

#include "platform/base/Exception.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {

std::map<std::string, std::shared_ptr<const StoryboardDefinition>>& registry()
{
    static std::map<std::string, std::shared_ptr<const StoryboardDefinition>> r;
    return r;
}

}  // namespace

void Storyboard::registerStoryboard(const std::string& name, StoryboardDefinition definition)
{
    registry()[name] = std::make_shared<const StoryboardDefinition>(std::move(definition));
}

void Storyboard::unregisterStoryboard(const std::string& name)
{
    registry().erase(name);
}

bool Storyboard::isRegistered(const std::string& name)
{
    return registry().count(name) > 0;
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name)
{
    auto it = registry().find(name);
    if (it == registry().end())
        throw platform::Exception("InvalidArgument", "Could not find a storyboard named '" + name + "'");
    return std::make_shared<Storyboard>(name, it->second);
}

Storyboard::Storyboard(std::string name, std::shared_ptr<const StoryboardDefinition> definition)
    : name_(std::move(name))
    , definition_(std::move(definition))
{
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController()
{
    if (definition_->initialScene.empty())
        return nullptr;
    return instantiateViewControllerWithIdentifier(definition_->initialScene);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier)
{
    const auto* s = scene(identifier);
    if (!s || !s->makeController)
        throw platform::Exception("InvalidArgument",
            "Storyboard '" + name_ + "' doesn't contain a view controller with identifier '" + identifier + "'");
    auto controller = s->makeController();
    controller->setStoryboardScene(shared_from_this(), identifier);
    return controller;
}

const StoryboardScene* Storyboard::scene(const std::string& identifier) const
{
    auto it = definition_->scenes.find(identifier);
    return it == definition_->scenes.end() ? nullptr : &it->second;
}

const SegueTemplate* Storyboard::segue(const std::string& sceneIdentifier, const std::string& segueIdentifier) const
{
    const auto* s = scene(sceneIdentifier);
    if (!s)
        return nullptr;
    for (const auto& t : s->segues) {
        if (t.identifier == segueIdentifier)
            return &t;
    }
    return nullptr;
}

}  // namespace ui
